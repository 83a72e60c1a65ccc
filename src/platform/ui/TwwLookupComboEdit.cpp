#include "TwwLookupComboEdit.h"

#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TDataSource.h"

#include <QHeaderView>
#include <QTableView>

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

bool TwwLookupComboEdit::prepareDropDown()
{
    m_model->setDataSet(m_lookupSource ? m_lookupSource->DataSet() : nullptr);
    return true;
}

void TwwLookupComboEdit::pick(const QModelIndex &index)
{
    const TDataSet *dataSet = m_model->dataSet();
    const int column = dataSet ? dataSet->Fields()->IndexOf(m_lookupField) : -1;
    if (column < 0)
        return;
    setText(m_model->data(m_model->index(index.row(), column)).toString());
    picked();
}
