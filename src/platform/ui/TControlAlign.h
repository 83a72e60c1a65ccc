#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Keeps a control placed by hand in step with its parent's size: filling it (alClient) or keeping its
// distances to the anchored edges of the parent as they are when the anchors are set.
class TControlAlign : public QObject {
    Q_OBJECT
public:
    static void AlignClient(QWidget *control);
    // A control anchored only at the left and top (or at nothing) moves with nothing.
    static void SetAnchors(QWidget *control, Qt::Edges anchors);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TControlAlign(QWidget *control, bool fill, Qt::Edges anchors);
    static void replaceOn(QWidget *control, bool fill, Qt::Edges anchors);
    void follow();

    QWidget *m_control;
    QWidget *m_parent;
    bool m_fill;
    Qt::Edges m_anchors;
    QMargins m_distances;  // to the parent's edges when the anchors were set
};
