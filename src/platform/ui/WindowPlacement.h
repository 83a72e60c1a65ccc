#pragma once

class QWidget;

// Where top-level windows go: always inside their screen's available area, made smaller where they do not
// fit (never below their minimum size).

// Moves a window to the centre of its screen's available area.
void CenterOnScreen(QWidget *window);
// Moves a window the least that brings it inside its screen's available area.
void KeepOnScreen(QWidget *window);
// Shows a window maximised; where no window manager maximises it, it covers the available area.
void ShowMaximized(QWidget *window);
