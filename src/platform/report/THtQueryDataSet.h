#pragma once

#include "TDataSet.h"

// The rows of a template's SQL statement, held in memory and read-only: a post or delete is refused.
class THtQueryDataSet : public TDataSet {
    Q_OBJECT
public:
    THtQueryDataSet(QVector<TFieldDef> defs, QVector<Record> records, QObject *parent = nullptr);

protected:
    void openData() override;
    void refreshData() override {}
    void postRecord(Record &record, const Record *before) override;
    void deleteRecord(const Record &record) override;

private:
    QVector<TFieldDef> m_defs;
    QVector<Record> m_records;
};
