#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TDataSet;
class TField;

// A read-only table model over a dataset: one row per record that passes the filter, one column per
// field (header: its display label). DisplayRole gives the field's text, EditRole its value.
class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    TDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(TDataSet *dataSet);
    TField *fieldAt(int column) const;   // nullptr when out of range
    int currentRow() const;              // the current record's row; -1 without one

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void recordChanged(TField *field);

    QPointer<TDataSet> m_dataSet;
};
