#pragma once

#include <QWidget>

class QTimer;

// Busy animation: a ring of dots that turns while the indicator is shown and enabled.
class TAniIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TAniIndicator(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateRunning();

    QTimer *m_timer;
    int m_step = 0;
};
