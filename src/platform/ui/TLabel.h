#pragma once

#include <QLabel>

// A text label of a window.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent = nullptr) : QLabel(parent) {}
};
