#pragma once

#include <QChar>

class QObject;
class QWidget;

// The keys of a window in which data is typed: Enter presses the button that has the focus and elsewhere
// moves to the window's next control (it is handed to the window as Tab), and a "." typed into a grid column of a floating-point field, or into a data edit
// that has a display format, is entered as the decimal comma ",".
class DataEntryKeys {
public:
    // A key-down handler's work for window; Sender is the control the key was pressed in.
    static void KeyDown(QWidget *window, QObject *Sender, int &Key, QChar &KeyChar);
};
