#pragma once

#include <QTimer>

// Presses "Detener" of the long-run window as soon as it shows, once, as a user would.
class RunMonitorStopper {
public:
    RunMonitorStopper();
    bool clicked() const { return m_clicked; }

private:
    QTimer m_timer;
    bool m_clicked = false;
};
