/*
 * Builds the drop-down as a row-selecting, read-only table over a dataset model of the lookup
 * source, and translates between the bound field's key and the shown field. prepareDropDown
 * refills the model and hides or sizes columns by DropDownColumns. A click or activation copies
 * the shown field of that row into the text. fieldText and writeField map key to shown text and
 * back through lookUp, which scans the lookup records in order.
 */
#include "TwwLookupComboEdit.h"

#include "FieldValue.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TDataSource.h"
#include "TField.h"
#include "TFields.h"

#include <QHeaderView>
#include <QTableView>

// The delegating constructor creates the view first, so it can be passed to the base class before
// the members are set.
TwwLookupComboEdit::TwwLookupComboEdit(QWidget *parent) : TwwLookupComboEdit(new QTableView, parent) {}

TwwLookupComboEdit::TwwLookupComboEdit(QTableView *view, QWidget *parent)
    : TwwDropDownEdit(view, TGlyph::ChevronDown, parent), m_view(view), m_model(new TDataSetModel(this))
{
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    connect(m_view, &QTableView::clicked, this, &TwwLookupComboEdit::pick);
    connect(m_view, &QTableView::activated, this, &TwwLookupComboEdit::pick);
}

// The first column not marked -1 wins, even one with width 0; with no such column the lookup field
// itself is shown.
QString TwwLookupComboEdit::ShownField() const
{
    for (const DropDownColumn &column : m_columns) {
        if (column.Width != -1)
            return column.FieldName;
    }
    return m_lookupField;
}

TDataSet *TwwLookupComboEdit::lookupDataSet() const
{
    // A missing or inactive dataset counts as none, so lookUp returns empty and its callers fall
    // back to the raw value.
    TDataSet *dataSet = m_lookupSource ? m_lookupSource->DataSet() : nullptr;
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

bool TwwLookupComboEdit::prepareDropDown()
{
    if (OnBeforeDropDown)
        OnBeforeDropDown(this);
    // The model is refilled on every opening, after the hook, so a source the hook changed or
    // refreshed is what the list shows.
    m_model->setDataSet(m_lookupSource ? m_lookupSource->DataSet() : nullptr);
    // Without DropDownColumns every field stays visible under its own label and the header is left
    // as it is.
    if (m_columns.isEmpty())
        return true;
    bool titled = false;
    for (int section = 0; section < m_model->columnCount(); ++section) {
        TField *field = m_model->fieldAt(section);
        int width = -1;
        for (const DropDownColumn &column : m_columns) {
            // Matching is case-insensitive and the last matching entry decides the width; a field
            // no entry names keeps -1 and is hidden.
            if (column.FieldName.compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
                width = column.Width;
                if (width != -1 && !column.Title.isEmpty()) {
                    // The title is written into the lookup field's own display label, so it stays
                    // on that field after the list closes.
                    field->setDisplayLabel(column.Title);
                    titled = true;
                }
            }
        }
        // A width of 0 shows the column at its current width; only positive widths are applied.
        m_view->setColumnHidden(section, width < 0);
        if (width > 0)
            m_view->setColumnWidth(section, width);
    }
    // The header shows only when some visible column received a title.
    m_view->horizontalHeader()->setVisible(titled);
    return true;
}

void TwwLookupComboEdit::pick(const QModelIndex &index)
{
    const TDataSet *dataSet = m_model->dataSet();
    // The text comes from the shown field's column of the chosen row, whichever column was
    // clicked; when that field is not found nothing happens.
    const int column = dataSet ? dataSet->Fields()->IndexOf(ShownField()) : -1;
    if (column < 0)
        return;
    setText(m_model->data(m_model->index(index.row(), column)).toString());
    picked();
}

QString TwwLookupComboEdit::lookUp(const QString &from, const QString &text, const QString &to) const
{
    const TDataSet *dataSet = lookupDataSet();
    const TField *source = dataSet ? dataSet->FindField(from) : nullptr;
    const TField *target = dataSet ? dataSet->FindField(to) : nullptr;
    if (!source || !target)
        return QString();
    // Both sides are compared as text, and the first record whose from field matches gives the
    // answer.
    for (int row = 0; row < dataSet->RecordCount(); ++row) {
        if (FieldValue::toText(source->DataType(), dataSet->storedValueAt(row, source->Index())) == text)
            return FieldValue::toText(target->DataType(), dataSet->storedValueAt(row, target->Index()));
    }
    return QString();
}

QString TwwLookupComboEdit::fieldText(const TField *field, bool editing) const
{
    const QString shownField = ShownField();
    // When the edit shows the key itself, or the field is null, the base text is used unchanged.
    if (shownField.compare(m_lookupField, Qt::CaseInsensitive) == 0 || field->IsNull())
        return TwwDropDownEdit::fieldText(field, editing);
    const QString shown = lookUp(m_lookupField, field->AsString(), shownField);
    // A key with no lookup record is shown as it is rather than as blank.
    return shown.isEmpty() ? field->AsString() : shown;
}

void TwwLookupComboEdit::writeField(TField *field)
{
    const QString shownField = ShownField();
    // Empty text, or an edit that shows the key itself, goes to the base writer unchanged.
    if (shownField.compare(m_lookupField, Qt::CaseInsensitive) == 0 || text().isEmpty()) {
        TwwDropDownEdit::writeField(field);
        return;
    }
    // The typed shown text is mapped back to its key; text that matches no record is stored as
    // typed.
    const QString key = lookUp(shownField, text(), m_lookupField);
    field->setAsString(key.isEmpty() ? text() : key);
}
