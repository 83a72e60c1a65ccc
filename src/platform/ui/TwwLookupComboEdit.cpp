#include "TwwLookupComboEdit.h"

#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TDataSource.h"
#include "TField.h"
#include "TFields.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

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

QString TwwLookupComboEdit::displayField() const
{
    for (const TwwLookupColumn &column : m_columns) {
        if (column.Visible)
            return column.FieldName;
    }
    return m_lookupField;
}

QVariant TwwLookupComboEdit::lookup(const QString &keyField, const QString &key, const QString &resultField) const
{
    TDataSet *dataSet = m_lookupSource ? m_lookupSource->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || !dataSet->FindField(keyField) || !dataSet->FindField(resultField))
        return QVariant();
    return dataSet->Lookup(keyField, key, resultField);
}

bool TwwLookupComboEdit::prepareDropDown()
{
    TDataSet *dataSet = m_lookupSource ? m_lookupSource->DataSet() : nullptr;
    m_model->setDataSet(dataSet);
    if (dataSet && !m_columns.isEmpty()) {
        for (int c = 0; c < m_model->columnCount(); ++c) {
            TField *field = dataSet->Fields()->Fields(c);
            const QString name = field->FieldName();
            const auto column = std::find_if(m_columns.begin(), m_columns.end(), [&](const TwwLookupColumn &candidate) {
                return candidate.FieldName.compare(name, Qt::CaseInsensitive) == 0;
            });
            m_view->setColumnHidden(c, column == m_columns.end() || !column->Visible);
            if (column != m_columns.end() && column->Visible) {
                field->setDisplayLabel(column->Title);
                if (column->Width > 0)
                    m_view->setColumnWidth(c, column->Width);
            }
        }
    }
    return true;
}

void TwwLookupComboEdit::pick(const QModelIndex &index)
{
    const TDataSet *dataSet = m_model->dataSet();
    const int column = dataSet ? dataSet->Fields()->IndexOf(displayField()) : -1;
    if (column < 0)
        return;
    setText(m_model->data(m_model->index(index.row(), column)).toString());
    picked();
}

void TwwLookupComboEdit::writeField(TField *field)
{
    const QString shown = displayField();
    if (shown.compare(m_lookupField, Qt::CaseInsensitive) == 0) {
        TwwDropDownEdit::writeField(field);
        return;
    }
    const QVariant key = lookup(shown, text(), m_lookupField);
    field->setAsString(key.isValid() && !key.isNull() ? key.toString() : text());
}

QString TwwLookupComboEdit::shownText(const TField *field) const
{
    const QString shown = displayField();
    if (shown.compare(m_lookupField, Qt::CaseInsensitive) == 0 || field->IsNull())
        return TwwDropDownEdit::shownText(field);
    const QVariant display = lookup(m_lookupField, field->AsString(), shown);
    return display.isValid() && !display.isNull() ? display.toString() : field->AsString();
}
