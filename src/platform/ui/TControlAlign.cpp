/*
 * Keeps a child widget sized or placed against its parent by filtering the parent's resize events.
 * The constructor records the control's distances to all four parent edges, installs the filter
 * and places the control at once; each resize then calls follow. Only the right and bottom
 * distances need work, since geometry is measured from the parent's top-left corner. The helper is
 * a child of the control, so it is deleted with it.
 */
#include "TControlAlign.h"

#include <QEvent>
#include <QWidget>

TControlAlign::TControlAlign(QWidget *control, bool fill, Qt::Edges anchors)
    : QObject(control), m_control(control), m_parent(control->parentWidget()), m_fill(fill), m_anchors(anchors)
{
    const QRect geometry = control->geometry();
    const QSize outer = m_parent->size();
    // Example: parent width 200, control left 10 and width 50 gives right() 59 and a right
    // distance of 200-59-1 = 140. At width 300 the right edge becomes 300-140-1 = 159, so a
    // right-only anchor moves the control to left 110.
    m_distances = QMargins(
        geometry.left(), geometry.top(), outer.width() - geometry.right() - 1, outer.height() - geometry.bottom() - 1);
    m_parent->installEventFilter(this);
    follow();
}

void TControlAlign::replaceOn(QWidget *control, bool fill, Qt::Edges anchors)
{
    // Deleting the old helper also removes its filter, so two helpers never place one control. A
    // control without a parent gets no helper, since there is no size to follow.
    delete control->findChild<TControlAlign *>(QString(), Qt::FindDirectChildrenOnly);
    if (control->parentWidget())
        new TControlAlign(control, fill, anchors);
}

void TControlAlign::AlignClient(QWidget *control)
{
    replaceOn(control, true, {});
}

void TControlAlign::SetAnchors(QWidget *control, Qt::Edges anchors)
{
    replaceOn(control, false, anchors);
}

bool TControlAlign::eventFilter(QObject *watched, QEvent *event)
{
    // The parent check skips a control moved to another parent after the helper was made, because
    // m_parent still holds the old one.
    if (watched == m_parent && event->type() == QEvent::Resize && m_control->parentWidget() == m_parent)
        follow();
    return false;
}

void TControlAlign::follow()
{
    const QSize outer = m_parent->size();
    if (m_fill) {
        m_control->setGeometry(QRect(QPoint(0, 0), outer));
        return;
    }
    QRect geometry = m_control->geometry();
    if (m_anchors.testFlag(Qt::RightEdge)) {
        const int right = outer.width() - m_distances.right();
        if (m_anchors.testFlag(Qt::LeftEdge))
            geometry.setRight(right - 1);
        else
            geometry.moveRight(right - 1);
    }
    if (m_anchors.testFlag(Qt::BottomEdge)) {
        const int bottom = outer.height() - m_distances.bottom();
        if (m_anchors.testFlag(Qt::TopEdge))
            geometry.setBottom(bottom - 1);
        else
            geometry.moveBottom(bottom - 1);
    }
    m_control->setGeometry(geometry);
}
