// Cloud table synchronisation of the data module: row keys, pulls, writes, schema changes, partition copies.
#include "UnitDataModuleMain.h"

#include "CloudError.h"
#include "CloudNames.h"
#include "CloudRowWriter.h"
#include "CloudValueConverter.h"
#include "DataError.h"
#include "LocalEditScope.h"
#include "LocalTableSchema.h"
#include "PagedTableReader.h"
#include "SchemaChange.h"
#include "StepTrace.h"
#include "StoreLimits.h"
#include "SyncStateTable.h"
#include "TDataSet.h"
#include "TFDConnection.h"
#include "TField.h"
#include "TFields.h"
#include "TableClient.h"
#include "TableFilter.h"
#include "WaitingCalls.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <chrono>

#include <future>
#include <memory>
#include <thread>
#include <vector>
#include <optional>
#include <utility>

namespace {
const int PageSize = 1000;
// The next pull starts this much before the store's time at the start of the last complete one: rows
// written while that pull ran, or stamped by a clock slightly behind, come again and are applied again.
const int WatermarkOverlapSeconds = 30;
// Whole pulls of a table that keeps gaining columns while it is pulled, before the next pull is left to fill them.
const int PullRounds = 3;
// How long a window that reads a table waits for the store's changes before it shows the cache; windows
// opened in one turn of the event loop share it.
const std::chrono::milliseconds FirstPaintWait(200);
// A window's pull waits this long for each answer, so that a store that stopped answering is told within
// about 15 s.
const int WindowPullSeconds = 10;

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
        if (byUpperName.isEmpty())
            throw DataError(QStringLiteral("No existe la tabla local %1").arg(table));
    }
};

// Applies cloud rows to one local table, one upsert or delete statement per row. A value that cannot be
// read is stored as null and noted; a row never replaces a newer copy of itself, and the same copy only
// while refilling (it then brings the values of columns the table gained since).
class LocalRowWriter {
public:
    LocalRowWriter(TFDConnection *connection, const QString &table)
        : m_connection(connection), m_table(table), m_columns(connection, table) {}

    int changes() const { return m_changes; }
    // The table's columns read again (it may have gained some), and the mode of the rows applied next.
    void prepare(bool refill)
    {
        m_columns = LocalColumns(m_connection, m_table);
        m_knownNames.clear();
        m_upserts.clear();
        m_refill = refill;
    }
    // Names of the rows' columns that the table has not (but "Deleted").
    QStringList unknownColumns(const QList<CloudRow> &rows)
    {
        QStringList unknown;
        for (const CloudRow &row : rows) {
            for (const CloudColumn &column : row.columns) {
                if (m_knownNames.contains(column.name))
                    continue;
                if (column.name == QLatin1String("Deleted") || m_columns.byUpperName.contains(column.name.toUpper()))
                    m_knownNames.insert(column.name);
                else if (!unknown.contains(column.name))
                    unknown << column.name;
            }
        }
        return unknown;
    }
    const QList<SyncReport::UnreadableValue> &unreadable() const { return m_unreadable; }

    void apply(const CloudRow &row)
    {
        const QString rowKey = row.value(CloudNames::RowKey);
        QStringList names;
        QVariantList values;
        bool hasRowKey = false;
        for (const CloudColumn &column : row.columns) {
            if (column.name == QLatin1String("Deleted")) {
                if (column.value == QLatin1String("true")) {
                    remove(rowKey);
                    return;
                }
                continue;
            }
            const auto local = m_columns.byUpperName.constFind(column.name.toUpper());
            if (local == m_columns.byUpperName.constEnd())
                continue;
            QVariant value;
            if (column.name == CloudNames::Timestamp) {
                value = CloudValueConverter::lengthenTimestamp(column.value);
            } else {
                try {
                    value = CloudValueConverter::toLocal(column.value, column.type, local->second);
                } catch (const DataError &) {
                    m_unreadable.append({rowKey, local->first});
                }
            }
            if (local->first.compare(CloudNames::RowKey, Qt::CaseInsensitive) == 0)
                hasRowKey = !column.value.isEmpty();
            names << local->first;
            values << value;
        }
        if (!hasRowKey && !names.isEmpty())
            throw DataError(QStringLiteral("Fila de la nube sin RowKey"));
        if (names.isEmpty())
            return;
        SqlStatement &statement = upsert(names);
        for (int i = 0; i < values.size(); ++i)
            statement.bind(i + 1, values.at(i));
        statement.step();
        m_changes += statement.changes();
        statement.reset();
    }

    // Every local row goes, in place of rows that are coming again whole.
    void removeAll()
    {
        SqlStatement statement = m_connection->Prepare(QStringLiteral("DELETE FROM [%1]").arg(m_table));
        statement.step();
        m_changes += statement.changes();
    }

private:
    void remove(const QString &rowKey)
    {
        if (!m_delete)
            m_delete = std::make_unique<SqlStatement>(
                m_connection->Prepare(QStringLiteral("DELETE FROM [%1] WHERE RowKey = ?").arg(m_table)));
        m_delete->bind(1, rowKey);
        m_delete->step();
        m_changes += m_delete->changes();
        m_delete->reset();
    }

    SqlStatement &upsert(const QStringList &names)
    {
        const QString signature = names.join(QLatin1Char('\x1f'));
        auto found = m_upserts.find(signature);
        if (found != m_upserts.end())
            return *found->second;
        QStringList columns, marks, updates;
        QString timestamp;
        for (const QString &name : names) {
            columns << QLatin1Char('[') + name + QLatin1Char(']');
            marks << QStringLiteral("?");
            if (name.compare(CloudNames::RowKey, Qt::CaseInsensitive) != 0)
                updates << QStringLiteral("[%1]=excluded.[%1]").arg(name);
            if (name.compare(CloudNames::Timestamp, Qt::CaseInsensitive) == 0)
                timestamp = name;
        }
        QString sql = QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3) ON CONFLICT(RowKey) DO ")
                          .arg(m_table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        if (updates.isEmpty()) {
            sql += QStringLiteral("NOTHING");
        } else {
            sql += QStringLiteral("UPDATE SET ") + updates.join(QLatin1Char(','));
            // Time stamps of 28 characters sort in time order: an older or the same copy changes nothing.
            if (!timestamp.isEmpty())
                sql += QStringLiteral(" WHERE [%1].[%2] IS NULL OR excluded.[%2] %3 [%1].[%2]")
                           .arg(m_table, timestamp, m_refill ? QStringLiteral(">=") : QStringLiteral(">"));
        }
        auto statement = std::make_unique<SqlStatement>(m_connection->Prepare(sql));
        return *m_upserts.emplace(signature, std::move(statement)).first->second;
    }

    TFDConnection *m_connection;
    QString m_table;
    LocalColumns m_columns;
    std::unique_ptr<SqlStatement> m_delete;
    std::map<QString, std::unique_ptr<SqlStatement>> m_upserts;
    QSet<QString> m_knownNames;   // names of cloud columns found among the table's, as the cloud spells them
    bool m_refill = false;
    int m_changes = 0;
    QList<SyncReport::UnreadableValue> m_unreadable;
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

void TDataModuleMain::QueryEntities(const QString &TableName, TDataSet *TableList, const std::function<void()> &read,
                                    QObject *reader, const std::function<void()> &changedLater)
{
    TDataSet *dataSet = TableList ? TableList : FindTableDataSet(TableName);
    const bool mainThread = QThread::currentThread() == thread();
    const bool window = mainThread && reader;
    const auto readCache = [&read] {
        if (read)
            read();
    };
    // A table is not pulled twice: a window reads the cache and hears of the changes of a pull going on,
    // the opening's or one gone on in the background; other callers await the pull, with the windows
    // painted and its progress shown.
    if (window && PullPending(TableName)) {
        m_pullReaders[TableName.toUpper()].emplace_back(reader, changedLater);
        readCache();
        return;
    }
    if (mainThread && PullPending(TableName)) {
        awaitPulls({TableName.toUpper()});
        finishPull(dataSet, true, nullptr);
        readCache();
        return;
    }
    // A transaction of this thread would hold the cache from a pull on another thread, which then runs first.
    if (!window || FDConnectionLocal->InTransaction()) {
        const PullOutcome outcome = pullTable(TableName, window ? windowPullSettings() : AzureConnectionInfo, nullptr);
        finishPull(dataSet, true, nullptr);
        readCache();
        reportPull(TableName, outcome, window);
        return;
    }
    // A window reads the cache while the store answers, and again only when the pull changed rows.
    const QDeadlineTimer firstPaint = firstPaintDeadline();
    auto pull = std::make_shared<TablePull>();
    pull->table = TableName;
    std::future<void> asked = pull->asked.get_future();
    startWork(pull->work, [this, pull, settings = windowPullSettings()] {
        try {
            pull->outcome = pullTable(pull->table, settings, &pull->work.stop, [&pull] { pull->asked.set_value(); });
        } catch (...) {
            pull->error = std::current_exception();
        }
        QMetaObject::invokeMethod(this, [this, pull] { latePullEnded(pull); }, Qt::QueuedConnection);
    });
    asked.wait();
    QElapsedTimer reading;
    reading.start();
    std::exception_ptr readFailure;
    try {
        readCache();
    } catch (...) {
        readFailure = std::current_exception();
    }
    const qint64 readMs = reading.elapsed();
    // Past the first paint's wait the window shows the cache, and the pull's changes follow.
    if (!pull->work.thread->wait(firstPaint)) {
        pull->dataSet = dataSet;
        m_pendingPulls.insert(TableName.toUpper());
        m_pullReaders[TableName.toUpper()].emplace_back(reader, changedLater);
        m_latePulls.push_back(pull);
        if (readFailure)
            std::rethrow_exception(readFailure);
        return;
    }
    stopWork(pull->work);
    if (pull->error)
        std::rethrow_exception(pull->error);
    // The caller reads the dataset next: it shows the table as it now is, whoever wrote to it.
    finishPull(dataSet, true, nullptr);
    reportPull(TableName, pull->outcome, true);
    // A second read that would hold the first paint past its wait follows in the next turn.
    if (pull->outcome.changed && readMs <= firstPaint.remainingTime()) {
        readCache();
        return;
    }
    if (pull->outcome.changed && changedLater)
        QMetaObject::invokeMethod(reader, [changedLater] { changedLater(); }, Qt::QueuedConnection);
    if (readFailure)
        std::rethrow_exception(readFailure);
}

CloudSettings TDataModuleMain::windowPullSettings() const
{
    CloudSettings settings = AzureConnectionInfo;
    settings.requestTimeoutSeconds = qMin(settings.requestTimeoutSeconds, WindowPullSeconds);
    return settings;
}

QDeadlineTimer TDataModuleMain::firstPaintDeadline()
{
    if (!m_firstPaint) {
        m_firstPaint = QDeadlineTimer(FirstPaintWait);
        QTimer::singleShot(0, this, [this] { m_firstPaint.reset(); });
    }
    return *m_firstPaint;
}

void TDataModuleMain::latePullEnded(const std::shared_ptr<TablePull> &pull)
{
    const auto late = std::find(m_latePulls.begin(), m_latePulls.end(), pull);
    // A pull awaited where it started, or one stopped, has nothing left to tell.
    if (late == m_latePulls.end() || pull->work.stop)
        return;
    m_latePulls.erase(late);
    stopWork(pull->work);
    if (pull->error) {
        pullDone(pull->table.toUpper());
        try {
            std::rethrow_exception(pull->error);
        } catch (const std::exception &e) {
            ShowMessage(QString::fromUtf8(e.what()));
        }
        return;
    }
    finishPull(pull->dataSet, true, nullptr);
    reportPull(pull->table, pull->outcome, true);
    pullDone(pull->table.toUpper(), pull->outcome.changed);
}

void TDataModuleMain::stopLatePulls()
{
    for (const std::shared_ptr<TablePull> &pull : std::exchange(m_latePulls, {})) {
        stopWork(pull->work);
        m_pendingPulls.remove(pull->table.toUpper());
        m_pullReaders.remove(pull->table.toUpper());
    }
    if (m_pullWait)
        m_pullWait->quit();
}

void TDataModuleMain::reportPull(const QString &TableName, const PullOutcome &outcome, bool windowPull)
{
    // A window's pull that failed is told once, after the window is up, until a window's pull completes
    // again; other pulls of their own leave the table's lower bound where it was, and the next
    // synchronisation brings the rest.
    if (windowPull && outcome.complete) {
        m_pullFailureTold = false;
    } else if (windowPull && !std::exchange(m_pullFailureTold, true)) {
        const QString message = QStringLiteral("No se han podido traer de la nube los cambios de la tabla %1: %2\n"
                                               "Se muestran los datos guardados en este equipo.")
                                    .arg(TableName.toUpper(), outcome.failure);
        QMetaObject::invokeMethod(this, [this, message] { ShowMessage(message, mkError); }, Qt::QueuedConnection);
    }
    // Unreadable values are told; during the synchronisation they go to its report.
    if (m_synchronising) {
        m_syncReport.addUnreadable(TableName, outcome.unreadable);
    } else if (!outcome.unreadable.isEmpty()) {
        SyncReport report;
        report.addUnreadable(TableName, outcome.unreadable);
        ShowMessage(report.unreadableMessage());
    }
}

TDataModuleMain::PullOutcome TDataModuleMain::pullTable(const QString &TableName, const CloudSettings &settings,
                                                       const std::atomic<bool> *stop, const std::function<void()> &asked)
{
    // Told once, also when the pull fails before asking.
    bool told = false;
    const auto tell = [&] {
        if (asked && !std::exchange(told, true))
            asked();
    };
    const auto tellAtEnd = qScopeGuard(tell);
    // Cloud rows coming in are no local edits, whoever asked for them (a script may).
    const LocalEditScope cloudRows(LocalEditScope::Exempt);
    // A table that does not exist locally fails here, before anything is fetched.
    LocalRowWriter writer(FDConnectionLocal, TableName);
    startProgress(ProgressOwner::Synchronisation, TableName);
    const auto stopped = [stop] { return stop && stop->load(); };

    PullOutcome outcome;
    try {
        SyncStateTable state(FDConnectionLocal);
        state.create();
        const auto filter = [this](const QDateTime &after) {
            const TableFilter own = TableFilter::equal(CloudNames::PartitionKey, sPartitionKey);
            return (after.isValid() ? own.andAlso(SyncStateTable::changedSince(after)) : own).text();
        };
        const bool definitions = TableName.compare(QLatin1String("CAMPOS"), Qt::CaseInsensitive) == 0;
        // Columns the table gained after its rows came are filled by a whole pull; one that gains columns
        // while it runs goes again, whole.
        for (int round = 0; round < PullRounds; ++round) {
            const QStringList unfilled = state.unfilled(TableName);
            writer.prepare(!unfilled.isEmpty());
            // Only a pull that completed moves the lower bound; without one the table comes whole.
            QDateTime since = unfilled.isEmpty() ? state.watermark(TableName, sPartitionKey) : QDateTime();

            const QDateTime requested = QDateTime::currentDateTimeUtc();
            std::optional<PagedTableReader> reader;
            reader.emplace(settings, TableName, filter(since), PageSize, stopped);
            tell();
            std::optional<TableClient::QueryResult> page = reader->next();
            // The store's time at the first answer.
            const QDateTime started = page && page->serverTime.isValid() ? page->serverTime : requested;
            bool replaceRows = false;
            if (since.isValid() && since > started) {
                // A lower bound later than the store's own time did not come from it: the table comes whole,
                // in place of its local rows.
                since = QDateTime();
                reader.emplace(settings, TableName, filter(since), PageSize, stopped);
                page = reader->next();
                replaceRows = true;
            }
            for (; page; page = reader->next()) {
                if (const QStringList unknown = writer.unknownColumns(page->rows);
                    !unknown.isEmpty() && learnSchema({{TableName.toUpper(), unknown}}, false, settings, stop))
                    writer.prepare(!unfilled.isEmpty());
                // A field definition is in the cache only once its column is: a window opened meanwhile builds
                // its control.
                if (definitions)
                    learnDefinedColumns(page->rows, settings, stop);
                auto lock = FDConnectionLocal->lock();
                FDConnectionLocal->StartTransaction();
                try {
                    if (std::exchange(replaceRows, false))
                        writer.removeAll();
                    for (const CloudRow &row : page->rows) {
                        addProgress(ProgressOwner::Synchronisation, TableName);
                        writer.apply(row);
                    }
                } catch (...) {
                    FDConnectionLocal->Rollback();
                    throw;
                }
                FDConnectionLocal->Commit();
                if (stopped())   // a safe point: the page is in
                    throw CloudError(QStringLiteral("Operación cancelada (consulta de la tabla %1)").arg(TableName));
            }
            if (!since.isValid())
                m_cacheChanged = true;   // the snapshot gains the table's record
            state.markFilled(TableName, unfilled);
            if (state.unfilled(TableName).isEmpty()) {
                state.setWatermark(TableName, sPartitionKey, started.addSecs(-WatermarkOverlapSeconds));
                break;
            }
        }
        outcome.complete = true;
    } catch (const CloudError &e) {
        outcome.failure = e.message();
    } catch (const std::exception &e) {
        outcome.failure = QString::fromUtf8(e.what());
    }
    outcome.changed = writer.changes() > 0;
    outcome.unreadable = writer.unreadable();
    if (outcome.changed)
        m_cacheChanged = true;
    endProgress(TableName);
    return outcome;
}

bool TDataModuleMain::learnSchema(const QHash<QString, QStringList> &wanted, bool again, const CloudSettings &settings,
                                  const std::atomic<bool> *stop)
{
    const std::lock_guard<std::mutex> oneAtATime(m_schemaMutex);
    QHash<QString, QStringList> unseen;
    for (auto table = wanted.cbegin(); table != wanted.cend(); ++table) {
        const QSet<QString> &seen = m_columnsLookedUp[table.key().toUpper()];
        for (const QString &column : table.value()) {
            if (again || !seen.contains(column.toUpper()))
                unseen[table.key().toUpper()] << column.toUpper();
        }
    }
    if (unseen.isEmpty())
        return false;
    const QList<CloudRow> schemas = readSchemaRows(sPartitionKey, settings, stop);
    // A column the schema does not name (another program's) is not looked up again.
    for (auto table = unseen.cbegin(); table != unseen.cend(); ++table) {
        for (const QString &column : table.value())
            m_columnsLookedUp[table.key()].insert(column);
    }
    SyncStateTable state(FDConnectionLocal);
    const QStringList present = FDConnectionLocal->GetTableNames();
    bool widened = false;
    for (const auto &table : tableDataSets()) {
        const CloudRow *schema = LocalTableSchema::rowOf(schemas, table.first);
        if (!schema || !present.contains(table.first))
            continue;
        const QStringList added = LocalTableSchema::extend(FDConnectionLocal, table.first, *schema);
        // Values of the new columns may be in the cloud for rows cached before, or being applied now by a pull
        // that does not know them: a whole pull brings them.
        state.markUnfilled(table.first, added);
        widened = widened || !added.isEmpty();
    }
    if (widened)
        m_cacheChanged = true;
    // Not awaited from another thread: the main thread may be waiting for this pull.
    if (QThread::currentThread() == thread())
        ListSchemas = schemas;
    else
        QMetaObject::invokeMethod(this, [this, schemas] { ListSchemas = schemas; }, Qt::QueuedConnection);
    return widened;
}

void TDataModuleMain::learnDefinedColumns(const QList<CloudRow> &definitions, const CloudSettings &settings,
                                          const std::atomic<bool> *stop)
{
    QHash<QString, QStringList> missing;
    {
        auto lock = FDConnectionLocal->lock();
        const QStringList present = FDConnectionLocal->GetTableNames();
        QHash<QString, QStringList> columns;
        for (const CloudRow &definition : definitions) {
            const QString table = definition.value(QStringLiteral("Tabla")).toUpper();
            const QString column = definition.value(QStringLiteral("Campo"));
            if (definition.value(QStringLiteral("Deleted")) == QLatin1String("true") || column.isEmpty()
                || !present.contains(table, Qt::CaseInsensitive))
                continue;
            if (!columns.contains(table))
                columns.insert(table, FDConnectionLocal->GetFieldNames(table));
            if (!columns.value(table).contains(column, Qt::CaseInsensitive))
                missing[table] << column;
        }
    }
    // A definition new to this device: its column is looked up again, even when a row's value had it looked up.
    if (!missing.isEmpty())
        learnSchema(missing, true, settings, stop);
}

void TDataModuleMain::pullTables(const QList<QPair<QString, TDataSet *>> &tables, const std::atomic<bool> *stop)
{
    std::vector<std::thread> pulls;
    for (const auto &[name, dataSet] : tables) {
        pulls.emplace_back([this, name, dataSet, stop] {
            try {
                pullForOpening(name, dataSet, stop);
            } catch (const std::exception &e) {
                // A table that cannot be read locally is left as it is; the others still come.
                m_syncReport.addIncomplete(name, QString::fromUtf8(e.what()));
                runOnMainThread([this, name] { pullDone(name); }, stop);
            }
        });
    }
    for (std::thread &pull : pulls)
        pull.join();
}

void TDataModuleMain::pullForOpening(const QString &TableName, TDataSet *dataSet, const std::atomic<bool> *stop)
{
    const PullOutcome outcome = pullTable(TableName, AzureConnectionInfo, stop);
    // The dataset was opened with the data: it is read again only when the pull changed the table.
    finishPull(dataSet, outcome.changed, stop, TableName);
    StepTrace::mark(QStringLiteral("pull ") + TableName);
    if (stop && stop->load())
        return;   // the work was stopped: nobody waits for its report
    if (!outcome.complete)
        m_syncReport.addIncomplete(TableName, outcome.failure);
    m_syncReport.addUnreadable(TableName, outcome.unreadable);
}

void TDataModuleMain::finishPull(TDataSet *dataSet, bool refresh, const std::atomic<bool> *stop, const QString &openingTable)
{
    runOnMainThread(
        [this, openingTable, dataSet, refresh] {
            if (dataSet) {
                dataSet->setTag(-1);
                if (refresh && dataSet->Active() && dataSet->State() == TDataSet::dsBrowse)
                    dataSet->Refresh();
            }
            if (!openingTable.isEmpty())
                pullDone(openingTable, refresh);
        },
        stop);
}

bool TDataModuleMain::SaveEntities(TDataSet *D, const QString &sTable, const QString &sOperation)
{
    const CloudWriteResult result = WriteEntity(D, sTable, sOperation);
    if (result.outcome == CloudWriteResult::Unknown)
        throw CloudError(result.message(), 0, true);
    return result.written();
}

CloudWriteResult TDataModuleMain::WriteEntityTold(TDataSet *D, const QString &sTable, const QString &sOperation)
{
    try {
        return WriteEntity(D, sTable, sOperation);
    } catch (const WaitingCalls::Abandoned &) {
        throw;
    } catch (const std::exception &error) {
        CloudWriteResult result;
        result.reason = QString::fromUtf8(error.what());
        return result;
    }
}

CloudWriteResult TDataModuleMain::WriteEntity(TDataSet *D, const QString &sTable, const QString &sOperation)
{
    StoreLimits::check(D);
    const QString word = sOperation.toUpper();
    // A change of a row leaves alone the columns whose values this cache has not received yet, unless the
    // user gave them one.
    const QStringList unfilled = word == QLatin1String("INSERT") ? QStringList() : SyncStateTable(FDConnectionLocal).unfilled(sTable);
    CloudRow row;
    QString version;
    TFields *fields = D->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField *field = fields->Fields(i);
        const QString name = field->FieldName();
        if (name == CloudNames::PartitionKey && field->AsString().isEmpty())
            field->setAsString(sPartitionKey);
        else if (name == CloudNames::RowKey && field->AsString().isEmpty())
            field->setAsString(GenRowOrderedDesc());
        else if (name == CloudNames::Timestamp) {
            version = field->AsString();
            continue;
        }
        if ((field->IsNull() || field->AsString().isEmpty()) && unfilled.contains(name, Qt::CaseInsensitive))
            continue;
        const CloudColumn column = CloudValueConverter::toCloud(name, field->Value(), field->DataType());
        row.setColumn(column.name, column.value, column.type);
    }
    CloudRowWriter::Operation operation;
    if (word == QLatin1String("INSERT"))
        operation = CloudRowWriter::Operation::Insert;
    else if (word == QLatin1String("UPDATE"))
        operation = CloudRowWriter::Operation::Update;
    else if (word == QLatin1String("DELETE"))
        operation = CloudRowWriter::Operation::Delete;
    else
        return CloudWriteResult();

    CloudWriteResult result;
    const CloudSettings settings = AzureConnectionInfo;
    m_waitingCalls->run([&](const std::atomic<bool> &stop) {
        result = CloudRowWriter(settings, [&stop] { return stop.load(); }).write(sTable, operation, row, version);
    });
    if (result.written() && operation != CloudRowWriter::Operation::Delete && !result.timestamp.isEmpty())
        storeTimestamp(D, CloudValueConverter::lengthenTimestamp(result.timestamp));
    if (result.outcome == CloudWriteResult::ChangedElsewhere || result.outcome == CloudWriteResult::DeletedElsewhere) {
        // The cache takes the row as the cloud holds it now, or loses it when the cloud has none.
        CloudRow current = result.current.value_or(CloudRow());
        if (!result.current) {
            current.setColumn(CloudNames::RowKey, row.value(CloudNames::RowKey));
            current.setColumn(QStringLiteral("Deleted"), QStringLiteral("true"), CloudValueConverter::TypeBoolean);
        }
        applyCloudRow(sTable, current);
        finishPull(FindTableDataSet(sTable), true, nullptr);
    }
    return result;
}

void TDataModuleMain::storeTimestamp(TDataSet *D, const QString &timestamp)
{
    TField *field = D->FindField(CloudNames::Timestamp);
    if (!field)
        return;
    // Not a change of the user's: nobody listening to the dataset hears it.
    D->DisableControls();
    const bool browsing = D->State() == TDataSet::dsBrowse;
    try {
        if (browsing)
            D->Edit();
        field->setAsString(timestamp);
        if (browsing)
            D->Post();
    } catch (...) {
        D->EnableControls();
        throw;
    }
    D->EnableControls();
}

void TDataModuleMain::applyCloudRow(const QString &TableName, const CloudRow &row)
{
    LocalRowWriter writer(FDConnectionLocal, TableName);
    auto lock = FDConnectionLocal->lock();
    writer.apply(row);
}

std::optional<CloudRow> TDataModuleMain::ReadCloudRow(const QString &sTable, const QString &sPartition, const QString &sRowKey)
{
    const TableFilter filter = TableFilter::equal(CloudNames::PartitionKey, sPartition)
                                   .andAlso(TableFilter::equal(CloudNames::RowKey, sRowKey));
    const QList<CloudRow> rows = ReadCloudRows(sTable, filter.text());
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QList<CloudRow> TDataModuleMain::ReadCloudRows(const QString &sTable, const QString &sFilter)
{
    QList<CloudRow> rows;
    CloudSettings settings = AzureConnectionInfo;
    settings.requestTimeoutSeconds = qMin(settings.requestTimeoutSeconds, CloudRowWriter::WriteSeconds);
    m_waitingCalls->run([&](const std::atomic<bool> &stop) {
        TableClient client(settings, [&stop] { return stop.load(); });
        QString nextPartition, nextRow;
        do {
            const TableClient::QueryResult page = client.queryEntities(sTable, sFilter, PageSize, nextPartition, nextRow);
            rows += page.rows;
            nextPartition = page.nextPartitionKey;
            nextRow = page.nextRowKey;
        } while (!nextRow.isEmpty());
    });
    return rows;
}

QList<CloudRow> TDataModuleMain::readSchemaRows(const QString &partition, const CloudSettings &settings,
                                                const std::atomic<bool> *stop)
{
    TableClient client(settings, [stop] { return stop && stop->load(); });
    return client.queryEntities(CloudNames::SchemaTable, TableFilter::equal(CloudNames::PartitionKey, partition).text(),
                                PageSize).rows;
}

bool TDataModuleMain::AlterSchema(const QString &sTable, const QString &sField, const QString &sType,
                                  const QString &sOperation)
{
    CloudSettings settings = AzureConnectionInfo;
    settings.requestTimeoutSeconds = qMin(settings.requestTimeoutSeconds, CloudRowWriter::WriteSeconds);
    const QString partition = sPartitionKey;
    const QString operation = sOperation.toUpper();
    QList<CloudRow> rows;
    bool written = false;
    m_waitingCalls->run([&](const std::atomic<bool> &stop) {
        const SchemaChange change{sTable, sField, sType, operation};
        written = change.apply(settings, partition, [&stop] { return stop.load(); }, rows);
    });
    ListSchemas = rows;
    return written;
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
    copyPartition(TableName, sFromPartition, sToPartition, nullptr);
}

void TDataModuleMain::copyPartition(const QString &TableName, const QString &sFromPartition,
                                    const QString &sToPartition, const std::atomic<bool> *stop,
                                    const std::function<void(CloudRow &)> &adjust)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    runOnMainThread([this, TableName] { startProgress(ProgressOwner::Seeding, TableName); }, stop);
    try {
        TableClient client(AzureConnectionInfo, stopped);
        const QString filter = TableFilter::equal(CloudNames::PartitionKey, sFromPartition).text();
        QString nextPartition, nextRow;
        do {
            TableClient::QueryResult page = client.queryEntities(TableName, filter, PageSize, nextPartition, nextRow);
            nextPartition = page.nextPartitionKey;
            nextRow = page.nextRowKey;
            for (CloudRow &row : page.rows) {
                if (stopped())
                    return;
                for (CloudColumn &column : row.columns) {
                    if (column.name == CloudNames::PartitionKey)
                        column.value = sToPartition;
                }
                if (adjust)
                    adjust(row);
                client.insertEntity(TableName, row);
                addProgress(ProgressOwner::Seeding);
            }
        } while (!nextRow.isEmpty());
    } catch (const std::exception &) {
        // The copy of this table ends; rows already inserted stay.
    }
}
