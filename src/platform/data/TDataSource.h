#pragma once

#include "TDataSet.h"

#include <QObject>
#include <QPointer>

// Links data-aware controls to a dataset: forwards its notifications while Enabled (none arrive while
// the dataset's controls are disabled).
class TDataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(TDataSet *DataSet READ DataSet WRITE setDataSet)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(TDataSet::TDataSetState State READ State)
public:
    explicit TDataSource(QObject *parent = nullptr) : QObject(parent) {}

    TDataSet *DataSet() const { return m_dataSet; }
    void setDataSet(TDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    TDataSet::TDataSetState State() const;   // dsInactive without a dataset or while disabled

signals:
    void DataChange(TField *Field);   // nullptr: the whole record
    void StateChange();
    void UpdateData();                // a post begins: write pending edits into the fields

private:
    void announce();

    QPointer<TDataSet> m_dataSet;
    bool m_enabled = true;
};
