/*
 * Builds a standalone window holding a month calendar that opens on today's date. The calendar is
 * in Spanish, starts weeks on Monday and has no week-number column. It fills the window with no
 * margins, closes on Escape, is centred on screen and is freed when closed.
 */
#include "UnitFormCalendario.h"

#include "CloseOnEscape.h"
#include "WindowPlacement.h"

#include <QCalendarWidget>
#include <QDate>
#include <QVBoxLayout>

TFormCalendario::TFormCalendario(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormCalendario"));
    setWindowTitle(QStringLiteral("Calendario"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(394, 291);
    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    Calendar1->setFirstDayOfWeek(Qt::Monday);
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setSelectedDate(QDate::currentDate());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Calendar1);
    CloseOnEscape(this);
    CenterOnScreen(this);
}
