#pragma once

#include "TFDConnection.h"
#include "TFDRdbmsDataSet.h"
#include "TStringList.h"

#include <QList>

#include <optional>

class TFDParam;


// The rows of a SQL query. A query whose result columns from tables all come from one table is
// updatable: posts and deletes write to that table, finding the row by the table's primary key columns
// (all of which must be in the result). Other queries are read-only.
class TFDQuery : public TFDRdbmsDataSet {
    Q_OBJECT
    // Scripts see the text as a string list ("Query.SQL.Clear; Query.SQL.Add(...)"); each change sets it.
    Q_PROPERTY(TStringList *SQL READ SQLLines)
    Q_PROPERTY(int ParamCount READ ParamCount)
public:
    explicit TFDQuery(QObject *parent = nullptr);

    QString SQL() const { return m_sql; }
    void setSQL(const QString &sql);   // finds the ":name" parameters; parameters kept by name keep their values
    TStringList *SQLLines() const { return m_lines; }

    using TDataSet::Open;
    Q_INVOKABLE void Open(const QString &sql);   // closes, sets SQL and opens
    Q_INVOKABLE void ExecSQL();                  // runs the statements; no rows

    int ParamCount() const { return int(m_params.size()); }
    Q_INVOKABLE TFDParam *Params(int index) const;
    Q_INVOKABLE TFDParam *FindParam(const QString &name) const;     // nullptr when absent
    Q_INVOKABLE TFDParam *ParamByName(const QString &name) const;   // throws DataError when absent
    Q_INVOKABLE void SetParam(const QString &name, const QVariant &value);
    QVariantMap ParamValues() const;   // by name

    QString UpdateTable() const { return m_target.table; }   // empty for a read-only result

    // The rows shown now are kept aside when the query next closes, with the text and parameters they were
    // read with, unless rows are kept already. A search goes back to the rows it started from so.
    void KeepRowsAside();
    // Reopens on the rows kept aside, with their text and parameters, when no table they were read from has
    // changed since (TFDConnection::DataStamp); true when it did. The kept rows are let go either way.
    bool ReopenOnKeptRows();

protected:
    void openData() override;
    void postRecord(Record &record, const Record *before) override;
    void deleteRecord(const Record &record) override;
    QVariant recordIdentity(int record) const override;
    void closeData() override;
    void closingRecords(RecordStore &records) override;

private:
    void checkWritable(bool needsKey) const;   // throws DataError
    QVariantList keyValues(const Record &record) const;

    QString m_sql;
    TStringList *m_lines;
    QList<TFDParam *> m_params;
    // Where posts and deletes of the rows go.
    struct UpdateTarget {
        QString table;
        QStringList columns;     // per field, its column in table; empty when not from it
        QStringList keyColumns;  // primary key columns of table
        QVector<int> keyFields;  // the fields holding them
        QString problem;         // why rows cannot be updated or deleted, when they cannot
    };
    UpdateTarget m_target;
    TFDConnection::DataStamp m_readStamp;   // what the rows read depend on, as they were read

    struct KeptRows {
        QString sql;
        QVariantMap params;
        TFDConnection::DataStamp stamp;
        QVector<TFieldDef> defs;
        RecordStore records;
        UpdateTarget target;
    };
    bool m_keepOnClose = false;
    std::optional<KeptRows> m_kept;
    KeptRows *m_reopening = nullptr;   // the rows openData takes instead of reading
};
