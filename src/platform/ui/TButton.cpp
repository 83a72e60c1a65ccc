/*
 * Hands a button's modal result to its TForm window on click, and takes focus from clicks only
 * when that result is not the cancel one.
 */
#include "TButton.h"

#include "TForm.h"
#include "TMessageBox.h"

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (auto *form = qobject_cast<TForm *>(window()); form && m_modalResult != 0)
            form->setModalResult(m_modalResult);
    });
}

void TButton::setModalResult(int modalResult)
{
    m_modalResult = modalResult;
    setFocusPolicy(modalResult == TMessageBox::mrCancel ? Qt::TabFocus : Qt::StrongFocus);
}
