/*
 * Maps the grid's column list onto the fields of a dataset model: rows come straight from the
 * source, columns from m_columns, and m_fields holds each column's field found by name. Every
 * source reset and column change maps the fields again; while m_updateCount is above zero, changes
 * only mark a reset pending, done once at the outermost endUpdate. Display text goes through
 * drawnCell, which applies a display format and then the cell hook; edits go to the m_writer
 * function, and a cell is editable only with m_editable set and a field that is not read-only.
 */
#include "TwwGridModel.h"

#include "DisplayText.h"
#include "FieldValue.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TField.h"
#include "TwwColumn.h"
#include "TwwCustomDrawCellAttributes.h"

TwwGridModel::TwwGridModel(TDataSetModel *source, QObject *parent) : QAbstractTableModel(parent), m_source(source)
{
    // Source resets become resets of this model, with the fields mapped again between begin and
    // end so views see the new field list.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        mapFields();
        endResetModel();
    });
    // A source change names rows only; it is widened to every grid column, since grid column order
    // differs from field order.
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        if (!m_columns.isEmpty())
            emit dataChanged(index(from.row(), 0), index(to.row(), int(m_columns.size()) - 1));
    });
}

void TwwGridModel::insertColumn(int position, TwwColumn *column)
{
    // The position is clamped: -1 inserts at the front and any value past the end appends.
    m_columns.insert(qBound(0, position, int(m_columns.size())), column);
    reset();
}

void TwwGridModel::moveColumn(int from, int to)
{
    // Equal or out-of-range indexes leave the columns as they are and cause no reset.
    if (from == to || from < 0 || to < 0 || from >= m_columns.size() || to >= m_columns.size())
        return;
    m_columns.move(from, to);
    reset();
}

void TwwGridModel::takeColumns()
{
    // deleteLater frees each column only once control returns to the event loop.
    for (TwwColumn *column : std::as_const(m_columns))
        column->deleteLater();
    m_columns.clear();
    reset();
}

void TwwGridModel::endUpdate()
{
    // Brackets nest: only the outermost endUpdate resets, and only when a reset was asked for; an
    // extra endUpdate at zero is ignored.
    if (m_updateCount > 0 && --m_updateCount == 0 && m_resetPending)
        reset();
}

void TwwGridModel::columnChanged()
{
    if (m_updateCount > 0) {
        m_resetPending = true;
        return;
    }
    // The column count is unchanged here, so titles and cells are repainted instead of resetting
    // the model.
    mapFields();
    if (!m_columns.isEmpty()) {
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, int(m_columns.size()) - 1));
    }
}

void TwwGridModel::reset()
{
    if (m_updateCount > 0) {
        m_resetPending = true;
        return;
    }
    m_resetPending = false;
    beginResetModel();
    mapFields();
    endResetModel();
}

void TwwGridModel::mapFields()
{
    const TDataSet *dataSet = m_source->dataSet();
    m_fields.clear();
    // One entry per column in column order; a closed dataset or an unknown field name gives null,
    // and that column's cells are empty.
    for (const TwwColumn *column : std::as_const(m_columns))
        m_fields.append(dataSet && dataSet->Active() ? dataSet->FindField(column->FieldName()) : nullptr);
}

TField *TwwGridModel::fieldAt(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields.at(column).data() : nullptr;
}

int TwwGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source->rowCount();
}

int TwwGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TwwGridModel::data(const QModelIndex &index, int role) const
{
    const TField *field = fieldAt(index.column());
    if (!field)
        return QVariant();
    const TwwColumn *column = m_columns.at(index.column());
    // The source is indexed by the field's own position, not by the grid column.
    const QModelIndex cell = m_source->index(index.row(), field->Index());
    const bool checkBox = column->ControlType() == TwwColumn::gdctCheckbox;
    switch (role) {
    case Qt::DisplayRole:
        // Checkbox columns show no text, only their check state.
        return checkBox ? QVariant() : QVariant(drawnCell(index).Text);
    case Qt::ForegroundRole: {
        // Without a hook nothing can set a colour, so drawnCell is skipped.
        if (!m_cellHook)
            return QVariant();
        const QColor color = drawnCell(index).FontColor;
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::CheckStateRole:
        return checkBox ? QVariant(cell.data(Qt::EditRole).toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::EditRole:
    case Qt::TextAlignmentRole:
        return cell.data(role);
    default:
        return QVariant();
    }
}

TwwCustomDrawCellAttributes TwwGridModel::drawnCell(const QModelIndex &index) const
{
    TwwColumn *column = m_columns.at(index.column());
    TField *field = fieldAt(index.column());
    // A column's display format overrides the field's; with both empty the text is the stored
    // text, or Yes/No for a boolean.
    const QString format = column->DisplayFormat().isEmpty() ? field->DisplayFormat() : column->DisplayFormat();
    // A value is read as a variant (dates: a local QDateTime, which is dear) only for a display format.
    const auto text = format.isEmpty() ? std::nullopt
                                       : DisplayText::format(field->DataType(),
                                                             m_source->index(index.row(), field->Index()).data(Qt::EditRole), format);
    // Colour, canvas and rect start empty; the hook may change Text and FontColor, which data
    // reads back for the display and foreground roles.
    TwwCustomDrawCellAttributes attributes{
        column, field, index.row(), text ? *text : shownText(index), QColor(), nullptr, QRect()};
    if (m_cellHook)
        m_cellHook(attributes);
    return attributes;
}

QString TwwGridModel::editText(const QModelIndex &index) const
{
    const TField *field = fieldAt(index.column());
    if (!field)
        return QString();
    // The stored value as text, the form the editors receive and compare against.
    return FieldValue::toText(field->DataType(), m_source->dataSet()->storedValueAt(index.row(), field->Index()));
}

QString TwwGridModel::shownText(const QModelIndex &index) const
{
    const TField *field = fieldAt(index.column());
    if (!field || field->DataType() != TFieldType::ftBoolean)
        return editText(index);
    const StoredValue stored = m_source->dataSet()->storedValueAt(index.row(), field->Index());
    // A null boolean shows blank rather than No.
    return stored.isNull() ? QString() : DisplayText::yesNo(FieldValue::toBoolean(field->DataType(), stored));
}

Qt::ItemFlags TwwGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const TField *field = index.isValid() ? fieldAt(index.column()) : nullptr;
    // Cells stay selectable but not editable when editing is off, the column has no field, or the
    // field is read-only.
    if (!m_editable || !field || field->ReadOnly())
        return flags;
    // Checkbox columns change through their check state, not through an editor.
    if (m_columns.at(index.column())->ControlType() == TwwColumn::gdctCheckbox)
        return flags | Qt::ItemIsUserCheckable;
    return flags | Qt::ItemIsEditable;
}

bool TwwGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Without a writer nothing is written and the view keeps the old value.
    return index.isValid() && m_writer && m_writer(index, value, role);
}

QVariant TwwGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return QVariant();
    const TwwColumn *column = m_columns.at(section);
    // An empty title falls back to the field's display label, then to the field name when no field
    // is mapped.
    if (!column->Title().isEmpty())
        return column->Title();
    const TField *field = fieldAt(section);
    return field ? field->DisplayLabel() : column->FieldName();
}
