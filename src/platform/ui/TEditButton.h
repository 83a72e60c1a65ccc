#pragma once

#include <QAction>

#include <functional>

class QLineEdit;

// A button at the right end of an edit, showing a short text ("...").
class TEditButton : public QAction {
    Q_OBJECT
public:
    TEditButton(QLineEdit *edit, const QString &text);

    std::function<void(QObject *Sender)> OnClick;
};
