/*
 * Gives the window an Esc action parented to it; triggering the action closes the window, and the
 * action is returned.
 */
#include "CloseOnEscape.h"

#include "ComponentName.h"

#include <QAction>
#include <QWidget>

QAction *CloseOnEscape(QWidget *window)
{
    auto *action = named(new QAction(window), "ActionClose");
    action->setShortcut(Qt::Key_Escape);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window, &QWidget::close);
    window->addAction(action);
    return action;
}
