/*
 * Wraps a list widget whose rows are check boxes, each with a value stored under Qt::UserRole.
 * User ticks reach OnItemControlClick through the itemChanged signal, which AddRow blocks while it
 * sets a row up.
 */
#include "TwwListBox.h"

TwwListBox::TwwListBox(QWidget *parent) : QListWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (OnItemControlClick)
            OnItemControlClick(this, row(item));
    });
}

void TwwListBox::AddRow(const QString &title, const QVariant &value, bool checked)
{
    // Blocking the widget's signals keeps the new item's setup, including its check state, from
    // reaching the callback as a user tick.
    const QSignalBlocker blocker(this);
    auto *item = new QListWidgetItem(title, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, value);
}

bool TwwListBox::IsChecked(int row) const
{
    // A row out of range gives a null item, so it reads as unchecked and its value as an invalid
    // QVariant.
    const QListWidgetItem *found = item(row);
    return found && found->checkState() == Qt::Checked;
}

QVariant TwwListBox::RowValue(int row) const
{
    const QListWidgetItem *found = item(row);
    return found ? found->data(Qt::UserRole) : QVariant();
}
