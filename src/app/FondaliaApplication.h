#pragma once

#include <QApplication>

// The application object: an error that escapes an event handler is shown in an error box and the
// program goes on, as the platform's default error handling does.
class FondaliaApplication : public QApplication {
    Q_OBJECT
public:
    FondaliaApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
