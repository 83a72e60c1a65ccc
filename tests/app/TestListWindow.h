#pragma once

#include <QWidget>

// Stands in for a list window in the tab tests: a container panel, the action flag, freed on close.
class TestListWindow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool bEnabledActions MEMBER bEnabledActions)
public:
    explicit TestListWindow(QWidget *parent = nullptr);
    ~TestListWindow() override { --alive; }

    bool bEnabledActions = false;
    inline static int alive = 0;
};
