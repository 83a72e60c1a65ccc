#pragma once

#include <QString>

class QAbstractButton;
class QAction;
class QLineEdit;
class TQDBFormList;

// A list window's record actions driven as a user drives them.
class RecordActions {
public:
    // Runs a record action and waits until the list's record window is shown and active.
    static bool start(TQDBFormList *list, QAction *action);
    // Replaces the text of an edit by typing, key by key.
    static void typeInto(QLineEdit *edit, const QString &text);
    // Presses a button of the record window and waits until it has closed and handed the row back.
    static bool press(TQDBFormList *list, QAbstractButton *button);
};
