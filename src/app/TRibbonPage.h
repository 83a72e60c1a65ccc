#pragma once

#include <QWidget>

class QBoxLayout;
class QHBoxLayout;

// A page of a ribbon: groups of tools side by side, each over its caption, with thin separators between
// them; the rest of the width stays empty.
class TRibbonPage : public QWidget {
    Q_OBJECT
public:
    explicit TRibbonPage(QWidget *parent = nullptr);

    // A new group at the right end; its tools go into the returned row.
    QHBoxLayout *addGroup(const QString &caption);

    // The ribbon's look, for the style sheet of a widget that holds a ribbon ("TabControlRibbon").
    static QString StyleSheet();

private:
    QHBoxLayout *m_groups;
};
