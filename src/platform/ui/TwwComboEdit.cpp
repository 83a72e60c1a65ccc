/*
 * Keeps the item texts, a guarded object per item and the drop-down list in step: AddItem appends
 * to all three, and ClearItems empties them and resets the index. Clicking or activating a row
 * selects it through setItemIndex and reports the pick.
 */
#include "TwwComboEdit.h"

#include <QListWidget>

TwwComboEdit::TwwComboEdit(QWidget *parent) : TwwComboEdit(new QListWidget, parent) {}

TwwComboEdit::TwwComboEdit(QListWidget *list, QWidget *parent)
    : TwwDropDownEdit(list, TGlyph::ChevronDown, parent), m_list(list)
{
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (OnTyping)
            OnTyping(this);
    });
    const auto pick = [this](QListWidgetItem *item) {
        setItemIndex(m_list->row(item));
        picked();
    };
    connect(m_list, &QListWidget::itemClicked, this, pick);
    connect(m_list, &QListWidget::itemActivated, this, pick);
}

void TwwComboEdit::setItems(const QStringList &items)
{
    ClearItems();
    for (const QString &item : items)
        AddItem(item);
}

void TwwComboEdit::AddItem(const QString &text, QObject *object)
{
    m_items.append(text);
    m_objects.append(object);
    m_list->addItem(text);
}

QObject *TwwComboEdit::ItemObject(int index) const
{
    // value() gives nullptr for an index out of range, and an object that has been deleted also
    // reads as nullptr.
    return m_objects.value(index);
}

void TwwComboEdit::ClearItems()
{
    m_items.clear();
    m_objects.clear();
    m_list->clear();
    m_itemIndex = -1;
}

void TwwComboEdit::setItemIndex(int index)
{
    // With three items, index 5 becomes -1: the list loses its current row, but the edit's text
    // stays.
    m_itemIndex = index >= 0 && index < m_items.size() ? index : -1;
    m_list->setCurrentRow(m_itemIndex);
    if (m_itemIndex >= 0)
        setText(m_items.at(m_itemIndex));
}

bool TwwComboEdit::prepareDropDown()
{
    // Without an OnDropDown handler the list always opens.
    bool doDefault = true;
    if (OnDropDown)
        OnDropDown(this, doDefault);
    return doDefault;
}

void TwwComboEdit::closedUp()
{
    if (OnClosePopup)
        OnClosePopup(this);
}
