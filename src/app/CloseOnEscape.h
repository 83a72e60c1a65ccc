#pragma once

class QAction;
class QWidget;

// Esc closes the window: an action "ActionClose" with that shortcut, for the window alone.
QAction *CloseOnEscape(QWidget *window);
