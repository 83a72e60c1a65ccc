/*
 * Holds the date only as the edit's text. setDate formats it at midnight and Date parses the
 * trimmed text back. The drop-down calendar opens on that date, or on today, and a clicked date is
 * written into the edit.
 */
#include "TwwCalendarEdit.h"

#include "DateTimeFormat.h"
#include "DateTimeText.h"

#include <QCalendarWidget>

TwwCalendarEdit::TwwCalendarEdit(QWidget *parent) : TwwCalendarEdit(new QCalendarWidget, parent) {}

TwwCalendarEdit::TwwCalendarEdit(QCalendarWidget *calendar, QWidget *parent)
    : TwwDropDownEdit(calendar, TGlyph::Calendar, parent), m_calendar(calendar)
{
    setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &date) {
        setDate(date);
        picked();
    });
}

QDate TwwCalendarEdit::Date() const
{
    QDate date;
    QTime time;
    // Only the date part of a parsed value is kept; text that does not parse gives an invalid
    // date.
    return DateTimeText::parseDisplay(text().trimmed(), &date, &time) ? date : QDate();
}

void TwwCalendarEdit::setDate(const QDate &date)
{
    const QString format = effectiveFormat();
    if (!date.isValid())
        setText(QString());
    else
        setText(format.isEmpty() ? DateTimeText::toDisplay(date, QTime(0, 0))
                                 : DateTimeFormat::format(format, QDateTime(date, QTime(0, 0))));
}

bool TwwCalendarEdit::prepareDropDown()
{
    const QDate date = Date();
    m_calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
    return true;
}
