/*
 * Builds and fills the grid's cell editors by the column's control type, and writes back only
 * values that changed. lookupRows reads every record of a lookup control's active dataset into
 * shown-text and key pairs; the lookup combo keeps the key as item data. setEditorData and
 * setModelData both go by the model's editText, the stored value as text, so an editor left
 * unchanged writes nothing; writes go through the model's setData.
 */
#include "TwwGridDelegate.h"

#include "FieldValue.h"
#include "TDataSet.h"
#include "TField.h"
#include "TFields.h"
#include "TwwColumn.h"
#include "TwwGridModel.h"
#include "TwwLookupComboEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {
// The rows of a lookup control: the shown text of each and its key.
QList<QPair<QString, QString>> lookupRows(const TwwLookupComboEdit *lookup)
{
    QList<QPair<QString, QString>> rows;
    TDataSet *dataSet = lookup && lookup->LookupSource() ? lookup->LookupSource()->DataSet() : nullptr;
    // No lookup source, no dataset or a closed dataset gives no rows, so the combo is empty.
    if (!dataSet || !dataSet->Active())
        return rows;
    const TField *key = dataSet->FindField(lookup->LookupField());
    const TField *shown = dataSet->FindField(lookup->ShownField());
    // Without the key field there is nothing to store; a missing shown field falls back to the key
    // text below.
    if (!key)
        return rows;
    // Values are read by row index, so the items come in the dataset's record order.
    for (int row = 0; row < dataSet->RecordCount(); ++row) {
        const QString keyText = FieldValue::toText(key->DataType(), dataSet->storedValueAt(row, key->Index()));
        const QString shownText
            = shown ? FieldValue::toText(shown->DataType(), dataSet->storedValueAt(row, shown->Index())) : keyText;
        rows.append({shownText, keyText});
    }
    return rows;
}
}

TwwGridDelegate::TwwGridDelegate(TwwGridModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

QWidget *TwwGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const TwwColumn *column = m_model->columns().value(index.column());
    // An index past the column list gives nullptr from value(), and that cell gets a line edit.
    switch (column ? column->ControlType() : TwwColumn::gdctNone) {
    case TwwColumn::gdctCombo: {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(column->PickList());
        return combo;
    }
    case TwwColumn::gdctLookupCombo: {
        auto *combo = new QComboBox(parent);
        // Item text is the shown value and item data the key; a CustomControl that is not a
        // TwwLookupComboEdit casts to null and gives an empty combo.
        for (const auto &[shown, key] : lookupRows(qobject_cast<TwwLookupComboEdit *>(column->CustomControl())))
            combo->addItem(shown, key);
        return combo;
    }
    case TwwColumn::gdctDateTime: {
        auto *edit = new QDateEdit(parent);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return edit;
    }
    default:
        return new QLineEdit(parent);
    }
}

void TwwGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = m_model->editText(index);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // An editable combo shows the text; the lookup combo selects the item whose key equals the
        // stored text, or none (index -1) when no key matches.
        if (combo->isEditable())
            combo->setCurrentText(text);
        else
            combo->setCurrentIndex(combo->findData(text));
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        const QDateTime value = index.data(Qt::EditRole).toDateTime();
        // A null or invalid stored date opens the editor on today.
        date->setDate(value.isValid() ? value.date() : QDate::currentDate());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(text);
    }
}

void TwwGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // An editor left as it started writes nothing, so looking at a cell does not edit the record.
    const QString before = m_model->editText(index);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The lookup combo writes its key, not the text it shows.
        const QString text = combo->isEditable() ? combo->currentText() : combo->currentData().toString();
        if (text != before)
            model->setData(index, text);
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        // The date is written at midnight, so a stored value with another time of day compares
        // unequal and is written even when the date was left as it was.
        const QDateTime value(date->date(), QTime(0, 0));
        if (index.data(Qt::EditRole).toDateTime() != value)
            model->setData(index, value);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (line->text() != before)
            model->setData(index, line->text());
    }
}
