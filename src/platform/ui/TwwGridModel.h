#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QVector>

class TDataSetModel;
class TField;
class TwwColumn;

// The table a TwwDataGrid shows: the records of a dataset model, one column per grid column in the
// grid's order. Cells show the field's text under the column's display format (the field's own when the
// column has none); check-box columns show a check state instead.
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

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void reset();
    void mapFields();

    TDataSetModel *m_source;
    QList<TwwColumn *> m_columns;
    QVector<QPointer<TField>> m_fields;   // per column
    int m_updateCount = 0;
    bool m_resetPending = false;
};
