#include "TToolBar.h"

#include <QHBoxLayout>

TToolBar::TToolBar(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_layout->addStretch();
}

void TToolBar::AddButton(QWidget *button, bool atRightEnd)
{
    if (atRightEnd) {
        m_layout->addWidget(button);
        return;
    }
    // Left-hand buttons go before the stretch, which separates them from the right-hand ones.
    int stretch = 0;
    while (m_layout->itemAt(stretch)->widget())
        ++stretch;
    m_layout->insertWidget(stretch, button);
}
