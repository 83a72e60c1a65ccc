#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;

// A page of a ribbon: groups of tools side by side, each over its caption, with thin separators between
// them; the rest of the width stays empty. A group whose tools are all hidden is hidden with its separator.
class TRibbonPage : public QWidget {
    Q_OBJECT
public:
    explicit TRibbonPage(QWidget *parent = nullptr);

    // A new group at the right end; its tools go into the returned row.
    QHBoxLayout *addGroup(const QString &caption);

    // The ribbon's look, for the style sheet of a widget that holds a ribbon ("TabControlRibbon").
    static QString StyleSheet();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Group {
        QFrame *separator;   // none before the first group
        QWidget *box;
        QLabel *caption;
    };
    bool isGroupBox(const QObject *object) const;
    // Shows the groups that have a tool to show, and a separator between two shown groups.
    void showGroupsWithTools();

    QHBoxLayout *m_groups;
    QList<Group> m_groupList;
};
