#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QVector>

#include <functional>

struct TwwCustomDrawCellAttributes;

class TDataSetModel;
class TField;
class TwwColumn;

// The table a TwwDataGrid shows: the records of a dataset model, one column per grid column in the
// grid's order. Cells show the field's text under the column's display format (the field's own when the
// column has none), as the cell hook leaves it; check-box columns show a check state instead. Editable
// cells are written through the writer.
class TwwGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TwwGridModel(TDataSetModel *source, QObject *parent = nullptr);

    const QList<TwwColumn *> &columns() const { return m_columns; }
    // Structural changes; each resets the model unless held back between beginUpdate and endUpdate.
    void insertColumn(int position, TwwColumn *column);
    void moveColumn(int from, int to);
    void takeColumns();   // drops every column and deletes them later
    void beginUpdate() { ++m_updateCount; }
    void endUpdate();
    void columnChanged();

    TField *fieldAt(int column) const;   // nullptr when the dataset has no field of that name
    // The cell's value as the field's text, the form an editor starts from.
    QString editText(const QModelIndex &index) const;
    // The cell's value as the user reads it without a display format: Booleans as "Sí" or "No".
    QString shownText(const QModelIndex &index) const;

    using CellHook = std::function<void(TwwCustomDrawCellAttributes &attributes)>;
    using Writer = std::function<bool(const QModelIndex &index, const QVariant &value, int role)>;
    void setCellHook(CellHook hook) { m_cellHook = std::move(hook); }
    void setEditable(bool editable) { m_editable = editable; }
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    void reset();
    void mapFields();
    // The cell as the hook leaves it: its text and font colour.
    TwwCustomDrawCellAttributes drawnCell(const QModelIndex &index) const;

    TDataSetModel *m_source;
    QList<TwwColumn *> m_columns;
    QVector<QPointer<TField>> m_fields;   // per column
    int m_updateCount = 0;
    bool m_resetPending = false;
    CellHook m_cellHook;
    Writer m_writer;
    bool m_editable = false;
};
