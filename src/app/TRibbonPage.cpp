#include "TRibbonPage.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TRibbonPage::TRibbonPage(QWidget *parent) : QWidget(parent), m_groups(new QHBoxLayout(this))
{
    setProperty("StyleLookup", QStringLiteral("RibbonPage"));
    setAttribute(Qt::WA_StyledBackground);
    m_groups->setContentsMargins(6, 4, 6, 2);
    m_groups->setSpacing(6);
    m_groups->addStretch(1);
}

QHBoxLayout *TRibbonPage::addGroup(const QString &caption)
{
    const int end = m_groups->count() - 1;   // before the stretch
    if (end > 0) {
        auto *separator = new QFrame(this);
        separator->setProperty("StyleLookup", QStringLiteral("RibbonSeparator"));
        separator->setFixedWidth(1);
        m_groups->insertWidget(m_groups->count() - 1, separator);
    }
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(2);
    column->addLayout(tools, 1);
    auto *label = new QLabel(caption, box);
    label->setProperty("StyleLookup", QStringLiteral("LabelRibbon"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    m_groups->insertWidget(m_groups->count() - 1, box);
    return tools;
}

QString TRibbonPage::StyleSheet()
{
    QFile look(QStringLiteral(":/app/Ribbon.qss"));
    return look.open(QIODevice::ReadOnly) ? QString::fromUtf8(look.readAll()) : QString();
}
