#pragma once

#include "DecimalTotal.h"

#include <QObject>
#include <QPointer>
#include <QString>

class TDataSet;

// The exact total (DecimalTotal) of one numeric field over the records a dataset shows, kept up to date
// record by record: a posted or deleted record takes its old value out and puts its new one in. All the
// records are summed again only when they change as a whole (opened, read again, filtered). Records
// without a value count as nothing.
class DataSetFieldTotal : public QObject {
    Q_OBJECT
public:
    DataSetFieldTotal(TDataSet *dataSet, const QString &fieldName, QObject *parent = nullptr);

    // The total; empty when the dataset is closed, has no such field or no record has a value.
    DecimalTotal Total();

private:
    void change(const QVector<QVariant> *before, const QVector<QVariant> *after);
    void sumAll();
    int fieldIndex() const;   // -1 when the dataset is closed or has no such field

    QPointer<TDataSet> m_dataSet;
    QString m_fieldName;
    DecimalTotal m_total;
    bool m_stale = true;
};
