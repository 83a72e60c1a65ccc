/*
 * Draws a ring of ten dots whose shading turns. A timer advances the step every 80 ms and
 * repaints. The show, hide and enabled-change handlers run the timer only while the widget is both
 * visible and enabled.
 */
#include "TAniIndicator.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace {
constexpr int Dots = 10;
}

TAniIndicator::TAniIndicator(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % Dots;
        update();
    });
}

void TAniIndicator::paintEvent(QPaintEvent *)
{
    if (!isEnabled())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = qMin(width(), height()) / 2.0;
    const qreal dot = radius / 4.5;
    QColor colour = palette().color(QPalette::WindowText);
    for (int i = 0; i < Dots; ++i) {
        // The dot at the current step is the darkest; the ones behind it fade out.
        const int age = (m_step - i + Dots) % Dots;
        // Alpha falls by 0.08 per step of age: the current dot is fully opaque and the oldest, at
        // age 9, keeps 0.28.
        colour.setAlphaF(1.0 - age * 0.8 / Dots);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.save();
        painter.rotate(360.0 * i / Dots);
        // Each dot's centre sits one dot radius inside the edge. For 20 pixels the radius is 10, a
        // dot is about 2.2 and centres are about 7.8 from the middle.
        painter.drawEllipse(QPointF(0, -(radius - dot)), dot, dot);
        painter.restore();
    }
}

void TAniIndicator::showEvent(QShowEvent *)
{
    updateRunning();
}

void TAniIndicator::hideEvent(QHideEvent *)
{
    updateRunning();
}

void TAniIndicator::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        updateRunning();
    QWidget::changeEvent(event);
}

void TAniIndicator::updateRunning()
{
    if (isVisible() && isEnabled())
        m_timer->start();
    else
        m_timer->stop();
}
