/*
 * Fixes the dd/MM/yyyy display with a calendar pop-up, and passes each key press through OnKeyDown
 * before QDateEdit handles it.
 */
#include "TDateEdit.h"

TDateEdit::TDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    keyDown(this, event, [this](QKeyEvent *key) { QDateEdit::keyPressEvent(key); });
}
