#pragma once

#include <QWidget>

// A plain container of controls; disabling it disables everything inside.
class TLayout : public QWidget {
    Q_OBJECT
public:
    explicit TLayout(QWidget *parent = nullptr) : QWidget(parent) {}
};
