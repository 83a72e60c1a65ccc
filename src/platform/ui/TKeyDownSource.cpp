/*
 * Lets OnKeyDown read and rewrite a key press before the control's own handler, passed in as
 * handle, runs.
 */
#include "TKeyDownSource.h"

#include <QKeyEvent>

void TKeyDownSource::keyDown(QObject *sender, QKeyEvent *event, const std::function<void(QKeyEvent *)> &handle)
{
    if (!OnKeyDown) {
        handle(event);
        return;
    }
    int key = event->key();
    QChar keyChar = event->text().isEmpty() ? QChar() : event->text().at(0);
    const QChar typed = keyChar;
    OnKeyDown(sender, key, keyChar, event->modifiers());
    if (key == 0 && keyChar.isNull()) {
        event->accept();
        return;
    }
    // An unchanged key passes the original event on. A changed key or character goes in a new
    // event, and that event's acceptance is copied back.
    if (key == event->key() && keyChar == typed) {
        handle(event);
        return;
    }
    QKeyEvent changed(event->type(), key, event->modifiers(), keyChar.isNull() ? QString() : QString(keyChar),
                      event->isAutoRepeat(), event->count());
    handle(&changed);
    event->setAccepted(changed.isAccepted());
}
