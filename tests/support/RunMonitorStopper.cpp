/*
 * Polls the top-level windows every 20 ms and clicks "Detener" on the first visible
 * "ScriptRunMonitor"; the timer keeps running, but m_clicked stops any second click.
 */
#include "RunMonitorStopper.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

RunMonitorStopper::RunMonitorStopper()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("ScriptRunMonitor") && widget->isVisible() && !m_clicked) {
                m_clicked = true;
                widget->findChild<QPushButton *>(QStringLiteral("Detener"))->click();
            }
    });
    m_timer.start(20);
}
