#include "TButton.h"

#include "TForm.h"

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (auto *form = qobject_cast<TForm *>(window()); form && m_modalResult != 0)
            form->setModalResult(m_modalResult);
    });
}
