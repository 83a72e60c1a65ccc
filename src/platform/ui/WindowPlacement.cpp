/*
 * Places top-level windows by their frame size, the client size plus the window manager's
 * decoration, so the whole frame fits the screen's available area.
 */
#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>

namespace {
// The available area, and the window made small enough for it with its frame; answers the frame's size.
QRect fitted(QWidget *window, QSize *frame)
{
    const QRect area = window->screen()->availableGeometry();
    // The decoration is the frame's extra size; for example, an 800x600 client in an 808x631 frame
    // gives 8x31.
    const QSize decoration = window->frameGeometry().size() - window->size();
    window->resize(window->size().boundedTo(area.size() - decoration));
    *frame = window->size() + decoration;
    return area;
}
}

void CenterOnScreen(QWidget *window)
{
    QSize frame;
    const QRect area = fitted(window, &frame);
    window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

void KeepOnScreen(QWidget *window)
{
    QSize frame;
    const QRect area = fitted(window, &frame);
    const QPoint at = window->frameGeometry().topLeft();
    // The upper bound is the last position that keeps the frame inside. qMax stops it from falling
    // below the area's edge when the frame is still larger than the area, so qBound always gets a
    // valid range.
    window->move(qBound(area.left(), at.x(), qMax(area.left(), area.right() + 1 - frame.width())),
                 qBound(area.top(), at.y(), qMax(area.top(), area.bottom() + 1 - frame.height())));
}

void ShowMaximized(QWidget *window)
{
    window->setGeometry(window->screen()->availableGeometry());
    window->showMaximized();
}
