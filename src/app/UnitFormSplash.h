#pragma once

#include <QWidget>

class QLabel;

// The start-up picture, shown without border while the data module and the main window are created.
class TFormSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFormSplash(QWidget *parent = nullptr);

    QLabel *Image1;
};
