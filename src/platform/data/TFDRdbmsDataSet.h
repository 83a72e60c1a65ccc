#pragma once

#include "TDataSet.h"

#include <QPointer>

#include "TFDConnection.h"

// Base of the datasets that read and write tables of a connection. They close when the connection closes.
class TFDRdbmsDataSet : public TDataSet {
    Q_OBJECT
    Q_CLASSINFO("ScriptHidden", "Connection")
    Q_PROPERTY(TFDConnection *Connection READ Connection WRITE setConnection)
public:
    explicit TFDRdbmsDataSet(QObject *parent = nullptr) : TDataSet(parent) {}

    TFDConnection *Connection() const { return m_connection; }
    void setConnection(TFDConnection *connection);

protected:
    TFDConnection *requireConnection() const;   // throws DataError without a connection
    // Writes a posted record into table; columns names each field's column, empty for fields not in it.
    // An inserted record writes its non-null values and reads its columns back (defaults, keys) by rowid;
    // an edited one updates its changed values in the row found by keys.
    void writeRecord(const QString &table, const QStringList &columns, Record &record, const Record *before,
                     const QStringList &keys, const QVariantList &keyValues);
    void deleteRow(const QString &table, const QStringList &keys, const QVariantList &keyValues);

private:
    QPointer<TFDConnection> m_connection;
};
