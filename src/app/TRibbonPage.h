#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;

// A page of a ribbon: groups of large buttons side by side, each group captioned below and parted from
// the previous one by a thin line.
class TRibbonPage : public QWidget {
    Q_OBJECT
public:
    explicit TRibbonPage(QWidget *parent = nullptr);

    // Adds a group; an empty list adds nothing.
    void addGroup(const QString &caption, const QList<QWidget *> &buttons);

private:
    QHBoxLayout *m_row;
    int m_groups = 0;
};
