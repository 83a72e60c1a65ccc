/*
 * Lays out ribbon groups in a row that ends with a stretch. addGroup inserts before that stretch a
 * separator (from the second group on) and a column holding a tool row over a caption. The page
 * filters events on each group box and on each widget added to one. Adding, removing, showing or
 * hiding a tool therefore reruns showGroupsWithTools, which hides empty groups and the separators
 * that would border them.
 */
#include "TRibbonPage.h"

#include <QChildEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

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
    // end counts the widgets before the stretch; 0 means this is the first group, which gets no
    // separator.
    const int end = m_groups->count() - 1;   // before the stretch
    QFrame *separator = nullptr;
    if (end > 0) {
        separator = new QFrame(this);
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
    // The tool row takes the spare height, which keeps the caption at the bottom.
    column->addLayout(tools, 1);
    auto *label = new QLabel(caption, box);
    label->setProperty("StyleLookup", QStringLiteral("LabelRibbon"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    m_groups->insertWidget(m_groups->count() - 1, box);
    m_groupList.append({separator, box, label});
    // Tools join the group as children of its box; their showing and hiding shows and hides the group.
    box->installEventFilter(this);
    return tools;
}

bool TRibbonPage::isGroupBox(const QObject *object) const
{
    return std::any_of(m_groupList.cbegin(), m_groupList.cend(), [object](const Group &group) { return group.box == object; });
}

bool TRibbonPage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (isGroupBox(watched)) {
            // Only widget children get the filter; this is what lets their ShowToParent and
            // HideToParent events reach this page.
            if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
                child->installEventFilter(this);
            showGroupsWithTools();
        }
        break;
    case QEvent::ChildRemoved:
        if (isGroupBox(watched))
            showGroupsWithTools();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // These events come from a tool, so it is the tool's parent that is checked against the
        // group boxes.
        if (isGroupBox(watched->parent()))
            showGroupsWithTools();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TRibbonPage::showGroupsWithTools()
{
    bool shownBefore = false;
    for (const Group &group : std::as_const(m_groupList)) {
        bool hasTool = false;
        for (const QWidget *tool : group.box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // A tool counts unless it was hidden on purpose. A child that has never been
            // explicitly shown or hidden still counts, so a new tool keeps its group visible
            // before the page is first shown.
            if (tool != group.caption && !(tool->isHidden() && tool->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                hasTool = true;
        }
        group.box->setVisible(hasTool);
        if (group.separator)
            group.separator->setVisible(hasTool && shownBefore);
        shownBefore = shownBefore || hasTool;
    }
}

QString TRibbonPage::StyleSheet()
{
    QFile look(QStringLiteral(":/app/Ribbon.qss"));
    // An unreadable resource gives an empty style sheet.
    return look.open(QIODevice::ReadOnly) ? QString::fromUtf8(look.readAll()) : QString();
}
