#pragma once

#include <QChar>
#include <QObject>

#include <functional>

class QKeyEvent;

// A key-down handler: sees a key press before the control handles it. Key is the Qt::Key, KeyChar the
// typed character (null for keys without one). The handler may change either; setting both to 0
// consumes the key.
using TKeyDownEvent = std::function<void(QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift)>;

// Something with an OnKeyDown handler. Controls call theirs for each key press; a window exposes its own
// key handler by deriving from this class and setting OnKeyDown, and the window look copies it to the
// window's controls.
class TKeyDownSource {
public:
    virtual ~TKeyDownSource() = default;

    TKeyDownEvent OnKeyDown;

protected:
    // Runs OnKeyDown for a key press of sender, then hands the key, as the handler left it, to handle;
    // a consumed key is accepted and not handed on.
    void keyDown(QObject *sender, QKeyEvent *event, const std::function<void(QKeyEvent *)> &handle);
};
