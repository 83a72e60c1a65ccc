#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QWidget>

#include <functional>

// A pad to sign on with the mouse or a pen. Text is shown while the pad is empty.
class TSignaturePad : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QColor PenColor READ PenColor WRITE setPenColor)
    Q_PROPERTY(qreal PenWidth READ PenWidth WRITE setPenWidth)
public:
    explicit TSignaturePad(QWidget *parent = nullptr);

    QString Text() const { return m_text; }
    void setText(const QString &text);
    QColor PenColor() const { return m_penColor; }
    void setPenColor(const QColor &color) { m_penColor = color; }
    qreal PenWidth() const { return m_penWidth; }
    void setPenWidth(qreal width) { m_penWidth = width; }

    bool IsEmpty() const { return m_strokes.isEmpty(); }
    void Clear();
    // The drawing at the pad's size on a white background.
    QImage ToImage() const;

    std::function<void(QObject *Sender)> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Stroke {
        QPainterPath path;
        QColor color;
        qreal width;
    };
    void paintStrokes(QPainter &painter) const;

    QString m_text;
    QColor m_penColor = Qt::black;
    qreal m_penWidth = 2;
    QList<Stroke> m_strokes;
};
