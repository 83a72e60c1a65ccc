#pragma once

class QWidget;

// Moves a top-level window to the centre of its screen's available area.
void CenterOnScreen(QWidget *window);
