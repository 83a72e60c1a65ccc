#pragma once

#include "TwwDropDownEdit.h"

#include <QPointer>

#include <functional>

class QListWidget;

// A data edit with a drop-down list of items, each with an optional object that the combo keeps but
// does not own. Picking an item puts its text into the edit. ItemIndex -1 selects no item and leaves
// the text as it is. Hooks: OnTyping at each keystroke that changes the text, OnDropDown before the
// list opens (DoDefault false keeps it closed), OnClosePopup after it closed.
class TwwComboEdit : public TwwDropDownEdit {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE setItemIndex)
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
public:
    explicit TwwComboEdit(QWidget *parent = nullptr);

    QStringList Items() const { return m_items; }
    void setItems(const QStringList &items);
    void AddItem(const QString &text, QObject *object = nullptr);
    QObject *ItemObject(int index) const;
    void ClearItems();
    int ItemIndex() const { return m_itemIndex; }
    void setItemIndex(int index);

    std::function<void(QObject *Sender)> OnTyping;
    std::function<void(QObject *Sender, bool &DoDefault)> OnDropDown;
    std::function<void(QObject *Sender)> OnClosePopup;

protected:
    bool prepareDropDown() override;
    void closedUp() override;

private:
    TwwComboEdit(QListWidget *list, QWidget *parent);

    QStringList m_items;
    QList<QPointer<QObject>> m_objects;
    int m_itemIndex = -1;
    QListWidget *m_list;
};
