#pragma once

#include <QToolButton>

// A ribbon button: its action's 32-pixel image over its text, which wraps onto several lines.
class TRibbonButton : public QToolButton {
    Q_OBJECT
public:
    // textLines: the lines the text may take under the picture.
    TRibbonButton(QAction *action, QWidget *parent, int textLines = 3);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the caption is drawn, under the image.
    QRect textRect() const;
    // A split button shows a small arrow in its lower half.
    void setDropDownArrow(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_textLines;
    bool m_arrow = false;
};
