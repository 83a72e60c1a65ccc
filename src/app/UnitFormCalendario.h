#pragma once

#include <QWidget>

class QCalendarWidget;

// A month calendar on today's date. Frees itself when closed.
class TFormCalendario : public QWidget {
    Q_OBJECT
public:
    explicit TFormCalendario(QWidget *owner = nullptr);

    QCalendarWidget *Calendar1;
};
