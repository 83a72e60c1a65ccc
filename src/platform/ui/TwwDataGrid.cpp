#include "TwwDataGrid.h"

#include "DataError.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TDataSource.h"
#include "TField.h"
#include "TFields.h"
#include "TMessageBox.h"
#include "TwwGridModel.h"

#include <QHeaderView>
#include <QKeyEvent>

TwwDataGrid::TwwDataGrid(QWidget *parent)
    : QTableView(parent), m_source(new TDataSetModel(this)), m_model(new TwwGridModel(m_source, this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        showCurrentRecord();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (TwwColumn *column = Columns(logical); column && size > 0)
            column->setWidth(size);
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        // The header goes back to the model's order, and the columns take the order the user made.
        QHeaderView *header = horizontalHeader();
        const QSignalBlocker blocker(header);
        header->moveSection(to, from);
        MoveColumn(from, to);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TwwDataGrid::currentRowChanged);
}

void TwwDataGrid::setDataSource(TDataSource *dataSource)
{
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = dataSource;
    if (dataSource) {
        connect(dataSource, &TDataSource::StateChange, this, &TwwDataGrid::dataSetChanged);
        connect(dataSource, &TDataSource::DataChange, this, [this](TField *field) {
            if (!field)
                showCurrentRecord();
        });
    }
    dataSetChanged();
}

TDataSet *TwwDataGrid::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void TwwDataGrid::dataSetChanged()
{
    TDataSet *dataSet = DataSet();
    if (m_source->dataSet() != dataSet)
        m_source->setDataSet(dataSet);
    if (m_defaultColumns || m_model->columns().isEmpty())
        addDefaultColumns();
}

void TwwDataGrid::addDefaultColumns()
{
    const TDataSet *dataSet = DataSet();
    QStringList names = dataSet && dataSet->Active() ? dataSet->GetFieldNames() : QStringList();
    QStringList current;
    for (const TwwColumn *column : m_model->columns())
        current << column->FieldName();
    if (names == current)
        return;
    BeginUpdate();
    m_model->takeColumns();
    for (const QString &name : std::as_const(names)) {
        TwwColumn *column = makeColumn(name, QString());
        column->setVisible(dataSet->FieldByName(name)->Visible());
        m_model->insertColumn(ColumnCount(), column);
    }
    m_defaultColumns = !names.isEmpty();
    EndUpdate();
}

int TwwDataGrid::ColumnCount() const
{
    return int(m_model->columns().size());
}

TwwColumn *TwwDataGrid::Columns(int index) const
{
    return m_model->columns().value(index);
}

TwwColumn *TwwDataGrid::ColumnByFieldName(const QString &fieldName) const
{
    for (TwwColumn *column : m_model->columns()) {
        if (column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    }
    return nullptr;
}

int TwwDataGrid::ColumnIndex(const TwwColumn *column) const
{
    return int(m_model->columns().indexOf(const_cast<TwwColumn *>(column)));
}

TwwColumn *TwwDataGrid::AddColumn(const QString &fieldName, const QString &title)
{
    if (m_defaultColumns) {
        m_model->takeColumns();
        m_defaultColumns = false;
    }
    TwwColumn *column = makeColumn(fieldName, title);
    m_model->insertColumn(ColumnCount(), column);
    return column;
}

TwwColumn *TwwDataGrid::makeColumn(const QString &fieldName, const QString &title)
{
    auto *column = new TwwColumn(fieldName, title, this);
    connect(column, &TwwColumn::changed, this, &TwwDataGrid::columnChanged);
    return column;
}

void TwwDataGrid::MoveColumn(int from, int to)
{
    m_model->moveColumn(from, to);
}

void TwwDataGrid::ClearColumns()
{
    m_model->takeColumns();
    m_defaultColumns = false;
}

TwwColumn *TwwDataGrid::SelectedColumn() const
{
    return Columns(currentIndex().column());
}

void TwwDataGrid::BeginUpdate()
{
    m_model->beginUpdate();
}

void TwwDataGrid::EndUpdate()
{
    m_model->endUpdate();
}

void TwwDataGrid::keyPressEvent(QKeyEvent *event)
{
    keyDown(this, event, [this](QKeyEvent *key) { QTableView::keyPressEvent(key); });
}

void TwwDataGrid::columnChanged(TwwColumn *column)
{
    const int index = ColumnIndex(column);
    if (index < 0)
        return;
    setColumnHidden(index, !column->Visible());
    if (column->Width() != columnWidth(index) && column->Visible())
        setColumnWidth(index, column->Width());
    m_model->columnChanged();
}

void TwwDataGrid::applyColumns()
{
    for (int i = 0; i < ColumnCount(); ++i) {
        const TwwColumn *column = Columns(i);
        setColumnHidden(i, !column->Visible());
        if (column->Visible())
            setColumnWidth(i, column->Width());
    }
}

void TwwDataGrid::showCurrentRecord()
{
    const int row = m_source->currentRow();
    if (m_syncing || (row == currentIndex().row() && row >= 0))
        return;
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_syncing = false;
}

void TwwDataGrid::currentRowChanged(const QModelIndex &current)
{
    TDataSet *dataSet = DataSet();
    if (m_syncing || !dataSet || !dataSet->Active() || !current.isValid() || current.row() == m_source->currentRow())
        return;
    m_syncing = true;
    try {
        dataSet->setRecNo(current.row() + 1);
    } catch (const DataError &error) {
        m_syncing = false;
        TMessageBox::error(this, error.message());
        showCurrentRecord();
        return;
    }
    m_syncing = false;
}
