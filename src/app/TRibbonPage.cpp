#include "TRibbonPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TRibbonPage::TRibbonPage(QWidget *parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setProperty("StyleLookup", QStringLiteral("RibbonPage"));
    setAttribute(Qt::WA_StyledBackground);
    m_row->setContentsMargins(6, 4, 6, 2);
    m_row->setSpacing(6);
    m_row->addStretch(1);
}

void TRibbonPage::addGroup(const QString &caption, const QList<QWidget *> &buttons)
{
    if (buttons.isEmpty())
        return;
    const int at = m_row->count() - 1;   // before the closing stretch
    if (m_groups > 0) {
        auto *separator = new QFrame(this);
        separator->setProperty("StyleLookup", QStringLiteral("RibbonSeparator"));
        separator->setFixedWidth(1);
        m_row->insertWidget(at, separator);
    }
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    for (QWidget *button : buttons) {
        button->setParent(box);
        row->addWidget(button);
    }
    column->addLayout(row);
    auto *label = new QLabel(caption, box);
    label->setProperty("StyleLookup", QStringLiteral("LabelRibbon"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    m_row->insertWidget(m_row->count() - 1, box);
    ++m_groups;
}
