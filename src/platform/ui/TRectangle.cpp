/*
 * Fills the whole widget with a gradient running from its top-left to its top-right corner, so the
 * colour changes only across the width. Setting either colour repaints it.
 */
#include "TRectangle.h"

#include <QLinearGradient>
#include <QPainter>

void TRectangle::setGradientStartColor(const QColor &color)
{
    m_start = color;
    update();
}

void TRectangle::setGradientStopColor(const QColor &color)
{
    m_stop = color;
    update();
}

void TRectangle::paintEvent(QPaintEvent *)
{
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, m_start);
    gradient.setColorAt(1, m_stop);
    QPainter(this).fillRect(rect(), gradient);
}
