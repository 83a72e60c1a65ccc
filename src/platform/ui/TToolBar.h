#pragma once

#include <QWidget>

class QHBoxLayout;

// A bar of buttons laid out from the left, and from the right end for those added there.
class TToolBar : public QWidget {
    Q_OBJECT
public:
    explicit TToolBar(QWidget *parent = nullptr);

    void AddButton(QWidget *button, bool atRightEnd = false);

private:
    QHBoxLayout *m_layout;
};
