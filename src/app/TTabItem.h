#pragma once

#include <QPointer>
#include <QWidget>

// A page of the main window's tab control that holds one list window's container panel.
class TTabItem : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString HelpKeyword MEMBER HelpKeyword)
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    explicit TTabItem(QWidget *parent = nullptr);

    // Class name of the list window: the key by which its tab is found again.
    QString HelpKeyword;
    // The list window; cleared when the tab is closed.
    QPointer<QWidget> TagObject;
    // Index of the tab that was active when this tab was closed.
    int Tag = 0;

    // Puts the window's panel into the tab.
    void AdoptPanel(QWidget *panel);
};
