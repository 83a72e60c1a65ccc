/*
 * Exposes the two gradient colours as Qt properties, so they can be read and set by name through
 * the meta-object system; the overridden paintEvent draws the fill.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A rectangle filled with a left-to-right gradient between two colours.
class TRectangle : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor GradientStartColor READ GradientStartColor WRITE setGradientStartColor)
    Q_PROPERTY(QColor GradientStopColor READ GradientStopColor WRITE setGradientStopColor)
public:
    explicit TRectangle(QWidget *parent = nullptr) : QWidget(parent) {}

    QColor GradientStartColor() const { return m_start; }
    void setGradientStartColor(const QColor &color);
    QColor GradientStopColor() const { return m_stop; }
    void setGradientStopColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Both ends start white, so the rectangle looks plain until either colour changes.
    QColor m_start = Qt::white;
    QColor m_stop = Qt::white;
};
