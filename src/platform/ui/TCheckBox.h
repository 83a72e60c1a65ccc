#pragma once

#include <QCheckBox>

// A check box of a window, bound to no data.
class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(const QString &text, QWidget *parent = nullptr) : QCheckBox(text, parent) {}
};
