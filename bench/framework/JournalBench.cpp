/*
 * Prepares journal rows for the benchmarks and measures a bare read of them. prepare calls signIn
 * to make and sign in a new user. If that works, fill writes the rows straight into the local
 * connection's DIARIO table and then refreshes the module's Diario dataset so it sees them. scan
 * runs any SQL through the sqlite3 C API while holding the connection's lock, binds the given
 * texts to parameters 1..n, reads every column of every row and returns the row count.
 */
#include "JournalBench.h"

#include "BenchJournal.h"
#include "CloudTestEnvironment.h"
#include "LocalCloudStore.h"
#include "TFDConnection.h"
#include "TFDTable.h"

#include <QDateTime>
#include <QTextStream>
#include <QTimeZone>

#include <sqlite3.h>

namespace JournalBench {
const QString Select = QStringLiteral("SELECT * FROM Diario\r\nORDER BY Fecha DESC, RowKey");

namespace {
void fill(TFDConnection *connection, const QString &partition, int rows)
{
    // All rows go in one transaction, committed once after the loop.
    connection->StartTransaction();
    // One prepared statement is reused for every row; its 14 placeholders match the 14 columns
    // listed.
    SqlStatement insert = connection->Prepare(QStringLiteral(
        "INSERT INTO DIARIO (PartitionKey, RowKey, Timestamp, ID_DIARIO, Fecha, ID_CUENTAS, ID_REMITENTES, "
        "REMITENTESNombre, ID_CONCEPTOS, ID_CONCEPTOS_BASE, CONCEPTOSConcepto, CONCEPTOSDetalle, Importe, Punteado) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Each row has the store's time stamp of its own writing.
    const QDateTime written(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < rows; ++i) {
        const BenchJournal::Entry e = BenchJournal::entry(i);
        // Row i is stamped i × 7919 ms after the base time, printed to milliseconds with the fixed
        // suffix appended; for example, row 2 is 15,838 ms later, at second 15.838.
        const QString timestamp = written.addMSecs(qint64(i) * 7919).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"))
                                  + QStringLiteral("1234Z");
        int column = 0;
        // The order of this list must follow the INSERT's column list, since column counts
        // parameters from 1.
        for (const QVariant &value : {QVariant(partition), QVariant(e.rowKey), QVariant(timestamp), QVariant(e.id), QVariant(e.date),
                                      QVariant(e.account), QVariant(e.counterpartyId), QVariant(e.counterparty),
                                      QVariant(e.conceptId), QVariant(e.conceptBase), QVariant(e.conceptName),
                                      QVariant(e.detail), QVariant(e.amount), QVariant(e.ticked)})
            insert.bind(++column, value);
        insert.step();
        // Resetting after each step lets the next row bind new values to the same statement.
        insert.reset();
    }
    connection->Commit();
}
}

size_t scan(TFDConnection *connection, const QString &sql, const QStringList &texts)
{
    // The lock lasts the whole function, so the statement is prepared, stepped and finalized under
    // it.
    auto lock = connection->lock();
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(connection->handle(), text.constData(), -1, &statement, nullptr);
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray value = texts.at(i).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which matters because value is destroyed
        // at the end of each iteration.
        sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    // Every value is read; the sum only keeps the reads from being left out.
    quint64 sum = 0;
    size_t rows = 0;
    const int columns = sqlite3_column_count(statement);
    // The loop ends on SQLITE_DONE or on any error result, and rows counts only the rows returned
    // before that.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                sum += quint64(sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                sum += quint64(sqlite3_column_double(statement, i));
                break;
            case SQLITE_TEXT: {
                const unsigned char *value = sqlite3_column_text(statement, i);
                sum += quint64(sqlite3_column_bytes(statement, i)) + value[0];
                break;
            }
            default:
                break;
            }
        }
    }
    sqlite3_finalize(statement);
    // The sum keeps every value read.
    [[maybe_unused]] static volatile quint64 sink;
    sink = sum;
    return rows;
}

std::unique_ptr<DataModuleFixture> signIn(QTemporaryDir &data)
{
    QTextStream out(stdout);
    // Without complete store settings, it prints the reason and returns null before creating any
    // user.
    if (!LocalCloudStore::settings().isComplete()) {
        out << LocalCloudStore::notConfigured << Qt::endl;
        return nullptr;
    }
    CloudTestEnvironment::ensureTemplate();
    // A unique name gives each run a fresh user with an empty cache.
    const QString user = LocalCloudStore::uniqueName(QStringLiteral("benchlista"));
    CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
    // The module keeps its data under the caller's temporary directory, so that directory must
    // outlive the module.
    auto module = std::make_unique<DataModuleFixture>(data.path());
    if (!module->signIn(user, QStringLiteral("pw"))) {
        out << "sign-in failed" << Qt::endl;
        return nullptr;
    }
    return module;
}

void fill(DataModuleFixture &module, int rows)
{
    fill(module->FDConnectionLocal, module->sPartitionKey, rows);
    // The refresh makes the dataset pick up the rows written directly through the connection.
    module->Diario->Refresh();
}

std::unique_ptr<DataModuleFixture> prepare(QTemporaryDir &data, int rows)
{
    std::unique_ptr<DataModuleFixture> module = signIn(data);
    // fill is skipped when signIn returned null, and the null is passed on to the caller.
    if (module)
        fill(*module, rows);
    return module;
}
}
