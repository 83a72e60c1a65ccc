/*
 * Records left-button strokes as painter paths and draws them either on the widget or into an
 * image. On the widget they appear inside a frame, or placeholder text shows while there are none.
 * A press starts a stroke with the current pen, moves extend the last stroke, and Clear drops them
 * all.
 */
#include "TSignaturePad.h"

#include <QMouseEvent>
#include <QPainter>

TSignaturePad::TSignaturePad(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole rect itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void TSignaturePad::setText(const QString &text)
{
    m_text = text;
    update();
}

void TSignaturePad::Clear()
{
    m_strokes.clear();
    update();
}

QImage TSignaturePad::ToImage() const
{
    QImage image(size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintStrokes(painter);
    return image;
}

void TSignaturePad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (IsEmpty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
        return;
    }
    paintStrokes(painter);
}

void TSignaturePad::paintStrokes(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Stroke &stroke : m_strokes) {
        // Each stroke keeps the colour and width in force when it began, so later pen changes
        // leave earlier strokes as drawn.
        painter.setPen(QPen(stroke.color, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(stroke.path);
    }
}

void TSignaturePad::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    Stroke stroke{QPainterPath(event->position()), m_penColor, m_penWidth};
    // A line to the press point itself makes a single click leave a round dot.
    stroke.path.lineTo(event->position());
    m_strokes.append(stroke);
    update();
}

void TSignaturePad::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without the left button held, or before any stroke exists, are ignored.
    if (!(event->buttons() & Qt::LeftButton) || m_strokes.isEmpty())
        return;
    m_strokes.last().path.lineTo(event->position());
    update();
}

void TSignaturePad::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}
