#pragma once

#include "TFDRdbmsDataSet.h"

// All rows of one table of the connection, in rowid order; posts and deletes write to the table,
// finding each row by its rowid (kept, not a field). Opening reads the table's columns; its rows are read
// when first looked at, as they then are.
class TFDTable : public TFDRdbmsDataSet {
    Q_OBJECT
    Q_PROPERTY(QString TableName READ TableName WRITE setTableName)
public:
    explicit TFDTable(QObject *parent = nullptr) : TFDRdbmsDataSet(parent) {}

    QString TableName() const { return m_tableName; }
    void setTableName(const QString &tableName) { m_tableName = tableName; }   // used by the next Open

protected:
    void openData() override;
    void postRecord(Record &record, const Record *before) override;
    void deleteRecord(const Record &record) override;
    QVariant recordIdentity(int record) const override;
    RecordStore readDeferredRecords() override;

private:
    QString m_tableName;
    QString m_openTable;   // the table the open records came from
};
