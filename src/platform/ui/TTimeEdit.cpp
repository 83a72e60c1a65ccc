/*
 * Fixes the display to hh:mm and sends each key press to keyDown, passing the base handler as a
 * callback.
 */
#include "TTimeEdit.h"

TTimeEdit::TTimeEdit(QWidget *parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("hh:mm"));
}

void TTimeEdit::keyPressEvent(QKeyEvent *event)
{
    keyDown(this, event, [this](QKeyEvent *key) { QTimeEdit::keyPressEvent(key); });
}
