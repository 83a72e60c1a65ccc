/*
 * Centres a window by its frame size, borders included, inside its screen's area less taskbars and
 * docks.
 */
#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>

void CenterOnScreen(QWidget *window)
{
    const QRect area = window->screen()->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}
