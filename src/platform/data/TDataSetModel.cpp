/*
 * Shows a dataset's visible records as table rows and its fields as columns. Each cell is read
 * through storedValueAt when a view asks for it, so the model keeps no copy of the data. A
 * RecordsChanged signal or the dataset's destruction resets the whole model, while DataChanged
 * marks cells of the current row only.
 */
#include "TDataSetModel.h"

#include "FieldValue.h"
#include "TDataSet.h"
#include "TField.h"
#include "TFields.h"

void TDataSetModel::setDataSet(TDataSet *dataSet)
{
    // The old dataset is swapped for the new one inside a single reset, so views never mix rows of
    // the two.
    beginResetModel();
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &TDataSet::RecordsChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
        connect(dataSet, &TDataSet::DataChanged, this, &TDataSetModel::recordChanged);
        // Views drop every row and column of a dataset that is being destroyed.
        connect(dataSet, &QObject::destroyed, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    endResetModel();
}

TField *TDataSetModel::fieldAt(int column) const
{
    return m_dataSet && column >= 0 && column < m_dataSet->FieldCount() ? m_dataSet->Fields()->Fields(column) : nullptr;
}

int TDataSetModel::currentRow() const
{
    // RecNo is 1-based and 0 without records, so an active but empty dataset gives -1 too.
    return m_dataSet && m_dataSet->Active() ? m_dataSet->RecNo() - 1 : -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->FieldCount();
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    const TField *field = fieldAt(index.column());
    if (!field || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const StoredValue stored = m_dataSet->storedValueAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return FieldValue::toText(field->DataType(), stored);
    case Qt::EditRole:
        return FieldValue::toVariant(field->DataType(), stored);
    case Qt::TextAlignmentRole:
        // Numeric kinds are right-aligned; other kinds keep the view's default alignment.
        return FieldValue::isNumber(field->DataType()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    const TField *field = fieldAt(section);
    return field ? QVariant(field->DisplayLabel()) : QVariant();
}

void TDataSetModel::recordChanged(TField *field)
{
    const int row = currentRow();
    if (row < 0 || row >= rowCount())
        return;
    // A null field stands for the whole record: with five fields the range is columns 0 to 4. With
    // no fields, last is -1 and nothing is emitted.
    const int first = field ? field->Index() : 0;
    const int last = field ? field->Index() : columnCount() - 1;
    if (last >= 0)
        emit dataChanged(index(row, first), index(row, last));
}
