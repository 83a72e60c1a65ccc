#pragma once

#include <QAction>

#include <functional>

class QLineEdit;

// A magnifier button at the right end of an edit. Its text (text()) is not shown: it carries data for
// whoever handles OnClick.
class TSearchEditButton : public QAction {
    Q_OBJECT
public:
    explicit TSearchEditButton(QLineEdit *edit);

    std::function<void(QObject *Sender)> OnClick;
};
