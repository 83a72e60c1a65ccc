#pragma once

#include <QPointer>
#include <QWidget>

class QListWidget;
class QPushButton;
class THtmlEditor;

// The insert-character dialog of the HTML editor: a grid of characters that a keyboard seldom has; the
// chosen one goes in at the caret. Frees itself when closed.
class TAddCharForm : public QWidget {
    Q_OBJECT
public:
    TAddCharForm(QWidget *owner, THtmlEditor *editor);

    QListWidget *ListCharacters;   // one item per character; the tooltip names its code point
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

public slots:
    // Inserts the selected character and closes; nothing is inserted without a selection.
    void ButtonOKClick();

private:
    QPointer<THtmlEditor> m_editor;
};
