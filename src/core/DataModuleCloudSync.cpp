// Cloud table synchronisation of the data module: row keys, pulls, writes, schema changes, partition copies.
#include "UnitDataModuleMain.h"

#include "CloudValueConverter.h"
#include "DataError.h"
#include "TDataSet.h"
#include "TFDConnection.h"
#include "TField.h"
#include "TFields.h"
#include "PagedTableReader.h"
#include "TableClient.h"

#include <QDateTime>
#include <QHash>
#include <QThread>
#include <QUuid>

#include <memory>

namespace {
const int PageSize = 1000;

// Local columns of a table: name as declared and field kind, looked up without regard to case.
struct LocalColumns {
    QHash<QString, QPair<QString, TFieldType>> byUpperName;

    explicit LocalColumns(TFDConnection *connection, const QString &table)
    {
        auto lock = connection->lock();
        SqlStatement info = connection->Prepare(QStringLiteral("PRAGMA table_info([%1])").arg(table));
        while (info.step()) {
            const QString name = info.column(1).toString();
            byUpperName.insert(name.toUpper(), {name, fieldTypeFromDeclared(info.column(2).toString())});
        }
    }
};

// Applies cloud rows to one local table, one upsert or delete statement per row.
class LocalRowWriter {
public:
    LocalRowWriter(TFDConnection *connection, const QString &table)
        : m_connection(connection), m_table(table), m_columns(connection, table) {}

    void apply(const CloudRow &row)
    {
        QStringList names;
        QVariantList values;
        QString rowKey;
        for (const CloudColumn &column : row.columns) {
            if (column.name == QLatin1String("Deleted")) {
                if (column.value == QLatin1String("true")) {
                    remove(row.value(QStringLiteral("RowKey")));
                    return;
                }
                continue;
            }
            const auto local = m_columns.byUpperName.constFind(column.name.toUpper());
            if (local == m_columns.byUpperName.constEnd())
                continue;
            QVariant value;
            if (column.name == QLatin1String("Timestamp"))
                value = CloudValueConverter::lengthenTimestamp(column.value);
            else
                value = CloudValueConverter::toLocal(column.value, column.type, local->second);
            if (local->first.compare(QLatin1String("RowKey"), Qt::CaseInsensitive) == 0)
                rowKey = column.value;
            names << local->first;
            values << value;
        }
        if (rowKey.isEmpty() && !names.isEmpty())
            throw DataError(QStringLiteral("Fila de la nube sin RowKey"));
        if (names.isEmpty())
            return;
        SqlStatement &statement = upsert(names);
        for (int i = 0; i < values.size(); ++i)
            statement.bind(i + 1, values.at(i));
        statement.step();
        statement.reset();
    }

private:
    void remove(const QString &rowKey)
    {
        if (!m_delete)
            m_delete = std::make_unique<SqlStatement>(
                m_connection->Prepare(QStringLiteral("DELETE FROM [%1] WHERE RowKey = ?").arg(m_table)));
        m_delete->bind(1, rowKey);
        m_delete->step();
        m_delete->reset();
    }

    SqlStatement &upsert(const QStringList &names)
    {
        const QString signature = names.join(QLatin1Char('\x1f'));
        auto found = m_upserts.find(signature);
        if (found != m_upserts.end())
            return *found->second;
        QStringList columns, marks, updates;
        for (const QString &name : names) {
            columns << QLatin1Char('[') + name + QLatin1Char(']');
            marks << QStringLiteral("?");
            if (name.compare(QLatin1String("RowKey"), Qt::CaseInsensitive) != 0)
                updates << QStringLiteral("[%1]=excluded.[%1]").arg(name);
        }
        QString sql = QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3) ON CONFLICT(RowKey) DO ")
                          .arg(m_table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        sql += updates.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + updates.join(QLatin1Char(','));
        auto statement = std::make_unique<SqlStatement>(m_connection->Prepare(sql));
        return *m_upserts.emplace(signature, std::move(statement)).first->second;
    }

    TFDConnection *m_connection;
    QString m_table;
    LocalColumns m_columns;
    std::unique_ptr<SqlStatement> m_delete;
    std::map<QString, std::unique_ptr<SqlStatement>> m_upserts;
};
}

QString TDataModuleMain::GenRowOrderedDesc()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString key = QString::number(9999 - d.year()) + two(12 - d.month()) + two(31 - d.day()) + two(23 - t.hour())
                  + two(59 - t.minute()) + two(59 - t.second())
                  + QStringLiteral("%1").arg(999 - t.msec(), 3, 10, QLatin1Char('0'));
    QString guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    guid[0] = QLatin1Char('-');
    guid.chop(1);
    return key + guid;
}

void TDataModuleMain::QueryEntities(const QString &TableName, TDataSet *TableList)
{
    TDataSet *dataSet = TableList ? TableList : FindTableDataSet(TableName);
    const QVariant newest = FDConnectionLocal->ExecSQLScalar(QStringLiteral("SELECT MAX(Timestamp) AS T FROM ") + TableName);
    pullTable(TableName, dataSet, newest);
}

void TDataModuleMain::pullTable(const QString &TableName, TDataSet *dataSet, const QVariant &newest)
{
    setTableSync(TableName);
    setRowsSync(0);
    QString filter = QStringLiteral("PartitionKey eq '") + sPartitionKey + QLatin1Char('\'');
    if (!newest.isNull() && newest.isValid())
        filter += QStringLiteral(" and Timestamp gt datetime'") + newest.toString() + QLatin1Char('\'');

    const bool onMainThread = QThread::currentThread() == thread();
    try {
        LocalRowWriter writer(FDConnectionLocal, TableName);
        PagedTableReader reader(AzureConnectionInfo, TableName, filter, PageSize);
        while (std::optional<TableClient::QueryResult> page = reader.next()) {
            auto lock = FDConnectionLocal->lock();
            FDConnectionLocal->StartTransaction();
            try {
                for (int i = 0; i < page->rows.size(); ++i) {
                    if (onMainThread && dataSet)
                        dataSet->setTag(i);
                    m_rowsSync.fetchAndAddRelaxed(1);
                    writer.apply(page->rows.at(i));
                }
            } catch (...) {
                FDConnectionLocal->Commit();
                throw;
            }
            FDConnectionLocal->Commit();
        }
    } catch (const std::exception &) {
        // A failed pull keeps the rows already applied; the next pull starts from them.
    }
    finishPull(dataSet);
}

void TDataModuleMain::finishPull(TDataSet *dataSet)
{
    if (!dataSet)
        return;
    const auto finish = [dataSet] {
        dataSet->setTag(-1);
        if (dataSet->Active() && dataSet->State() == TDataSet::dsBrowse)
            dataSet->Refresh();
    };
    if (QThread::currentThread() == thread())
        finish();
    else
        QMetaObject::invokeMethod(this, finish, Qt::BlockingQueuedConnection);
}

bool TDataModuleMain::SaveEntities(TDataSet *D, const QString &sTable, const QString &sOperation)
{
    CloudRow row;
    TFields *fields = D->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField *field = fields->Fields(i);
        const QString name = field->FieldName();
        if (name == QLatin1String("PartitionKey") && field->AsString().isEmpty())
            field->setAsString(sPartitionKey);
        else if (name == QLatin1String("RowKey") && field->AsString().isEmpty())
            field->setAsString(GenRowOrderedDesc());
        else if (name == QLatin1String("Timestamp"))
            continue;
        const CloudColumn column = CloudValueConverter::toCloud(name, field->Value(), field->DataType());
        row.setColumn(column.name, column.value, column.type);
    }
    const QString operation = sOperation.toUpper();
    TableClient client(AzureConnectionInfo);
    if (operation == QLatin1String("INSERT"))
        return client.insertEntity(sTable, row);
    if (operation == QLatin1String("UPDATE"))
        return client.updateEntity(sTable, row);
    if (operation == QLatin1String("DELETE")) {
        row.setColumn(QStringLiteral("Deleted"), QStringLiteral("true"), CloudValueConverter::TypeBoolean);
        return client.updateEntity(sTable, row);
    }
    return false;
}

QList<CloudRow> TDataModuleMain::readSchemaRows(const QString &partition)
{
    TableClient client(AzureConnectionInfo);
    return client.queryEntities(QStringLiteral("schema"), QStringLiteral("PartitionKey eq '") + partition + QLatin1Char('\''),
                                PageSize).rows;
}

bool TDataModuleMain::AlterSchema(const QString &sTable, const QString &sField, const QString &sType,
                                  const QString &sOperation)
{
    ListSchemas = readSchemaRows(sPartitionKey);
    CloudRow *row = nullptr;
    for (CloudRow &candidate : ListSchemas) {
        if (candidate.value(QStringLiteral("RowKey")).toUpper() == sTable.toUpper())
            row = &candidate;
    }
    if (!row)
        return false;
    const QString operation = sOperation.toUpper();
    if (operation == QLatin1String("INSERT") || operation == QLatin1String("UPDATE"))
        row->setColumn(sField, sType, QString(), true);
    else if (operation == QLatin1String("DELETE"))
        row->deleteColumn(sField);
    else
        return false;
    TableClient client(AzureConnectionInfo);
    return client.updateEntity(QStringLiteral("SCHEMA"), *row);
}

QString TDataModuleMain::ListFieldByName(const QList<CloudRow> &RowList, const QString &sFieldName)
{
    if (RowList.isEmpty())
        throw std::out_of_range("ListFieldByName: la lista de filas está vacía");
    QString result;
    for (const CloudColumn &column : RowList.first().columns) {
        if (column.name.toUpper() == sFieldName.toUpper())
            result = column.value;
    }
    return result;
}

void TDataModuleMain::CopyDataFromPartitions(const QString &TableName, const QString &sFromPartition,
                                             const QString &sToPartition)
{
    const auto reset = [this, TableName] {
        setRowsSync(0);
        setTableSync(TableName);
    };
    if (QThread::currentThread() == thread())
        reset();
    else
        QMetaObject::invokeMethod(this, reset, Qt::BlockingQueuedConnection);
    try {
        TableClient client(AzureConnectionInfo);
        const QString filter = QStringLiteral("PartitionKey eq '") + sFromPartition + QLatin1Char('\'');
        QString nextPartition, nextRow;
        do {
            TableClient::QueryResult page = client.queryEntities(TableName, filter, PageSize, nextPartition, nextRow);
            nextPartition = page.nextPartitionKey;
            nextRow = page.nextRowKey;
            for (CloudRow &row : page.rows) {
                for (CloudColumn &column : row.columns) {
                    if (column.name == QLatin1String("PartitionKey"))
                        column.value = sToPartition;
                }
                client.insertEntity(TableName, row);
                m_rowsSync.fetchAndAddRelaxed(1);
            }
        } while (!nextRow.isEmpty());
    } catch (const std::exception &) {
        // The copy of this table ends; rows already inserted stay.
    }
}
