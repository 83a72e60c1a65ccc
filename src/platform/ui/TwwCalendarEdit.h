#pragma once

#include "TwwDropDownEdit.h"

#include <QDate>

class QCalendarWidget;

// A data edit for dates with a drop-down calendar; it shows dates in DisplayFormat ("dd/mm/yyyy" at start).
class TwwCalendarEdit : public TwwDropDownEdit {
    Q_OBJECT
    Q_PROPERTY(QDate Date READ Date WRITE setDate)
public:
    explicit TwwCalendarEdit(QWidget *parent = nullptr);

    QDate Date() const;   // invalid when the text is no date
    void setDate(const QDate &date);

protected:
    bool prepareDropDown() override;

private:
    TwwCalendarEdit(QCalendarWidget *calendar, QWidget *parent);

    QCalendarWidget *m_calendar;
};
