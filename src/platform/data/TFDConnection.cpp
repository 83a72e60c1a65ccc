/*
 * Keeps one in-memory SQLite database that is opened lazily and shared across threads, runs SQL on
 * it, and copies it to and from files. The database is used under a recursive mutex taken through
 * lock(), which counts the threads blocked on it so that a backup can hand the connection over
 * between page batches. An authorizer and an update hook keep a database counter and per-table
 * version counters, and they collect the names LocalEditScope notes as edited. Prepare with a
 * DataStamp records which tables a statement reads and their current versions; Restamp reads those
 * versions again later. A transaction keeps the mutex held from StartTransaction until Commit,
 * Rollback or Close.
 */
#include "TFDConnection.h"

#include "DataError.h"
#include "LocalEditScope.h"
#include "RestrictedSqlScope.h"
#include "SqlStatementLimits.h"
#include "SqliteMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
// Pages a backup copies while it holds the connection.
constexpr int BackupPagesAtATime = 256;
// How long a backup waits at most between two steps for a waiting thread to take the connection.
constexpr std::chrono::milliseconds BackupHandOverLimit(5);

// A database file opened for one backup or restore.
class DatabaseFile {
public:
    // A failed open may still hand back a handle, so the message is read from it and the handle is
    // closed before throwing.
    DatabaseFile(const QString &fileName, int flags)
    {
        if (sqlite3_open_v2(fileName.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            const QString message = SqliteMessage::of(m_db);
            sqlite3_close(m_db);
            throw DataError(QStringLiteral("No se puede abrir la base de datos %1: %2").arg(fileName, message));
        }
    }
    ~DatabaseFile() { sqlite3_close(m_db); }
    DatabaseFile(const DatabaseFile &) = delete;
    DatabaseFile &operator=(const DatabaseFile &) = delete;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// Writes what the system holds of the file to the disk.
void syncToDisk(const QString &fileName)
{
    // synced turns false at the first failing step and the later steps are skipped, so one error
    // covers both opening and flushing.
    QFile file(fileName);
    bool synced = file.open(QIODevice::ReadWrite);
#ifdef Q_OS_WIN
    synced = synced && _commit(file.handle()) == 0;
#else
    synced = synced && ::fsync(file.handle()) == 0;
#endif
    if (!synced)
        throw DataError(QStringLiteral("No se puede escribir la base de datos %1: %2").arg(fileName, file.errorString()));
}

// Copies source into destination; with betweenSteps, a few pages at a time, calling it between two steps.
void copyDatabase(sqlite3 *destination, sqlite3 *source, const QString &fileName,
                  const std::function<void()> &betweenSteps = {})
{
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup)
        throw DataError(QStringLiteral("Copia de %1: %2").arg(fileName, SqliteMessage::of(destination)));
    int rc = SQLITE_OK;
    // With betweenSteps, each step copies 256 pages and returns SQLITE_OK while pages remain. For
    // 1000 pages, steps end after 256, 512 and 768 pages, calling betweenSteps three times, and
    // the fourth step returns SQLITE_DONE. Without betweenSteps, -1 copies everything in one step.
    while ((rc = sqlite3_backup_step(backup, betweenSteps ? BackupPagesAtATime : -1)) == SQLITE_OK)
        betweenSteps();
    // The backup is finished before rc is checked, so it is released on failure too. Any final
    // result other than SQLITE_DONE becomes a DataError.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw DataError(QStringLiteral("Copia de %1: %2").arg(fileName, SqliteMessage::spanish(rc, QString::fromUtf8(sqlite3_errstr(rc)))));
}}

TFDConnection::TFDConnection(QObject *parent) : QObject(parent) {}

TFDConnection::~TFDConnection()
{
    // Closing a null handle does nothing, so a connection that was never opened is destroyed
    // quietly.
    sqlite3_close_v2(m_db);
}

bool TFDConnection::Connected() const
{
    auto guard = lock();
    return m_db != nullptr;
}

void TFDConnection::Open()
{
    auto guard = lock();
    openedHandle();
}

void TFDConnection::Close()
{
    {
        auto guard = lock();
        if (!m_db)
            return;
        // Statements still alive keep the database until they are finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        {
            // Names edited locally belong to the closed database; the next open starts a new,
            // empty one.
            QMutexLocker edited(&m_editedMutex);
            m_edited.clear();
        }
        // StartTransaction left the mutex locked once more, and that hold is released here; guard
        // still keeps its own until the block ends.
        if (m_inTransaction) {
            m_inTransaction = false;
            m_mutex.unlock();
        }
    }
    emit closed();
}

std::unique_lock<std::recursive_mutex> TFDConnection::lock() const
{
    // A blocked caller is counted in m_waiting only while it waits. BackupToFile reads that count
    // to yield the connection between steps.
    std::unique_lock<std::recursive_mutex> guard(m_mutex, std::try_to_lock);
    if (!guard.owns_lock()) {
        ++m_waiting;
        guard.lock();
        --m_waiting;
    }
    return guard;
}

sqlite3 *TFDConnection::handle()
{
    auto guard = lock();
    return openedHandle();
}

sqlite3 *TFDConnection::openedHandle()
{
    if (!m_db) {
        // FULLMUTEX makes SQLite serialize use of the handle itself, which covers callers of
        // handle() that keep using it after lock() is released.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
        if (sqlite3_open_v2(":memory:", &m_db, flags, nullptr) != SQLITE_OK) {
            // The handle is closed and m_db reset, so the next call tries to open again.
            const QString message = SqliteMessage::of(m_db);
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DataError(message);
        }
        // Every stamp taken on an earlier database now differs in its database counter.
        databaseChanged();
        SqlStatementLimits::install(m_db);
        RestrictedSqlScope::install(m_db);
        // The authorizer runs while statements compile; the update hook runs for each row
        // inserted, updated or deleted in a rowid table.
        sqlite3_set_authorizer(m_db, &TFDConnection::authorize, this);
        sqlite3_update_hook(m_db, &TFDConnection::rowChanged, this);
    }
    return m_db;
}

int TFDConnection::authorize(void *connection, int action, const char *first, const char *second,
                             const char *database, const char *trigger)
{
    // Only actions that RestrictedSqlScope allows are noted, and its verdict is returned
    // unchanged.
    const int verdict = RestrictedSqlScope::authorize(action, first, second);
    if (verdict == SQLITE_OK) {
        auto *self = static_cast<TFDConnection *>(connection);
        if (const QString name = LocalEditScope::notedName(action, first, second, database, trigger); !name.isEmpty()) {
            QMutexLocker edited(&self->m_editedMutex);
            // Stored in upper case, so names that differ only in case count once.
            self->m_edited.insert(name.toUpper());
        }
        if (action == SQLITE_READ) {
            QMutexLocker versions(&self->m_versionsMutex);
            // m_readNotes is set only inside Prepare with a stamp; at other times reads are not
            // noted.
            if (self->m_readNotes && first)
                self->m_readNotes->insert(QByteArray(first).toUpper());
        } else if (action == SQLITE_CREATE_VIEW || action == SQLITE_DROP_VIEW) {
            // What a view reads is noted by its tables; a view defined again changes every stamp.
            self->databaseChanged();
        } else if (action != SQLITE_INSERT && action != SQLITE_UPDATE) {
            // Inserts and updates are counted row by row in rowChanged. Other writes that
            // writtenName names are counted here, when their statement compiles rather than when
            // it runs.
            if (const char *table = LocalEditScope::writtenName(action, first, second))
                self->tableChanged(table);
        }
    }
    return verdict;
}

void TFDConnection::rowChanged(void *connection, int, const char *, const char *table, long long)
{
    // A statement that touches 100 rows raises the table's version by 100.
    static_cast<TFDConnection *>(connection)->tableChanged(table);
}

void TFDConnection::databaseChanged()
{
    QMutexLocker versions(&m_versionsMutex);
    ++m_database;
}

void TFDConnection::tableChanged(const char *table)
{
    const QByteArray name = QByteArray(table).toUpper();
    QMutexLocker versions(&m_versionsMutex);
    // A table that has never changed reads as version 0 in Restamp; its first change makes it 1.
    ++m_tableVersions[name];
}

SqlStatement TFDConnection::Prepare(const QString &sql, DataStamp &stamp)
{
    auto guard = lock();
    QSet<QByteArray> read;
    {
        QMutexLocker versions(&m_versionsMutex);
        // m_readNotes points at a local set while the statement compiles, so the authorizer
        // collects the tables it reads. The scope guard clears the pointer even when compiling
        // throws.
        m_readNotes = &read;
    }
    const auto stopNoting = qScopeGuard([this] {
        QMutexLocker versions(&m_versionsMutex);
        m_readNotes = nullptr;
    });
    SqlStatement statement(openedHandle(), sql);
    // Each table read is listed once with version 0, and Restamp replaces the zeros with the
    // current counters.
    stamp = DataStamp();
    for (const QByteArray &table : std::as_const(read))
        stamp.tables.insert(table, 0);
    stamp = Restamp(stamp);
    return statement;
}

TFDConnection::DataStamp TFDConnection::Restamp(const DataStamp &earlier) const
{
    // Only the tables listed in earlier are stamped again, and their old versions are ignored, so
    // comparing the result with earlier shows whether anything changed since.
    QMutexLocker versions(&m_versionsMutex);
    DataStamp stamp;
    stamp.database = m_database;
    for (auto it = earlier.tables.cbegin(); it != earlier.tables.cend(); ++it)
        stamp.tables.insert(it.key(), m_tableVersions.value(it.key()));
    return stamp;
}

QStringList TFDConnection::LocallyEditedTables() const
{
    QMutexLocker edited(&m_editedMutex);
    QStringList names(m_edited.cbegin(), m_edited.cend());
    names.sort();
    return names;
}

void TFDConnection::execEach(const QString &sql, const std::function<void(SqlStatement &, int)> &bind)
{
    // The lock is held across all statements in the text, so no other thread runs SQL between two
    // of them.
    auto guard = lock();
    sqlite3 *db = openedHandle();
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    int index = 0;
    while (tail < end) {
        sqlite3_stmt *prepared = nullptr;
        const char *next = nullptr;
        if (sqlite3_prepare_v2(db, tail, int(end - tail), &prepared, &next) != SQLITE_OK)
            throw DataError(SqliteMessage::of(db));
        if (!prepared)   // only blanks or comments were left
            break;
        // The rest of the text starts after the statement just compiled; bind gets statement
        // indexes counted from 0.
        tail = next;
        SqlStatement statement(db, prepared);
        bind(statement, index++);
        while (statement.step()) {
        }
    }
}

void TFDConnection::ExecSQL(const QString &sql, const QVariantList &params)
{
    execEach(sql, [&params](SqlStatement &statement, int index) {
        // Positional parameters bind only to the first statement; later statements run with their
        // parameters unbound.
        if (index == 0) {
            for (int i = 0; i < params.size(); ++i)
                statement.bind(i + 1, params.at(i));
        }
    });
}

void TFDConnection::ExecSQLNamed(const QString &sql, const QVariantMap &params)
{
    execEach(sql, [&params](SqlStatement &statement, int) {
        // SQLite numbers parameters from 1. mid(1) drops the name's prefix character and matching
        // ignores case, so ':Id' binds the key 'ID'. Every statement in the text is bound this
        // way.
        for (int i = 1; i <= statement.parameterCount(); ++i) {
            const QString name = statement.parameterName(i).mid(1);
            for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    statement.bind(i, it.value());
            }
        }
    });
}

QVariant TFDConnection::ExecSQLScalar(const QString &sql, const QVariantList &params)
{
    auto guard = lock();
    SqlStatement statement = Prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        statement.bind(i + 1, params.at(i));
    // Returns the first column of the first row; with no rows it returns a null QVariant.
    return statement.step() ? statement.column(0) : QVariant();
}

SqlStatement TFDConnection::Prepare(const QString &sql)
{
    auto guard = lock();
    return SqlStatement(openedHandle(), sql);
}

QStringList TFDConnection::GetTableNames()
{
    auto guard = lock();
    // The underscore is escaped because LIKE reads '_' as any single character; unescaped, a table
    // named 'sqliteXdata' would be hidden too.
    SqlStatement statement = Prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    QStringList names;
    while (statement.step())
        names << statement.column(0).toString();
    return names;
}

QStringList TFDConnection::GetFieldNames(const QString &table)
{
    auto guard = lock();
    // Each row of table_info describes one column, and its name is the second result column.
    SqlStatement statement = Prepare(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteName(table)));
    QStringList names;
    while (statement.step())
        names << statement.column(1).toString();
    return names;
}

void TFDConnection::StartTransaction()
{
    // The mutex stays locked after BEGIN until Commit, Rollback or Close. Other threads block for
    // the whole transaction, while this thread keeps using the connection through the recursive
    // mutex.
    m_mutex.lock();
    try {
        ExecSQL(QStringLiteral("BEGIN"));
    } catch (...) {
        m_mutex.unlock();
        throw;
    }
    m_inTransaction = true;
}

bool TFDConnection::InTransaction()
{
    auto guard = lock();
    return m_inTransaction;
}

void TFDConnection::Commit()
{
    endTransaction("COMMIT");
}

void TFDConnection::Rollback()
{
    endTransaction("ROLLBACK");
}

void TFDConnection::endTransaction(const char *sql)
{
    auto guard = lock();
    if (!m_inTransaction)
        throw DataError(QStringLiteral("No hay ninguna transacción activa"));
    // SQLite may already have rolled back on its own after an error.
    if (!sqlite3_get_autocommit(m_db))
        ExecSQL(QString::fromLatin1(sql));
    // Reached only after any COMMIT or ROLLBACK succeeded; the hold taken by StartTransaction is
    // released here.
    m_inTransaction = false;
    m_mutex.unlock();
}

void TFDConnection::BackupToFile(const QString &fileName, const QString &sqlOnCopy)
{
    // Written whole into a new file, which then takes the target's place: no journal copies the old
    // file's pages first, and the old file stays when the copy fails.
    const QString part = fileName + QStringLiteral(".part");
    QFile::remove(part);
    {
        // Created empty and private before SQLite writes into it.
        QFile created(part);
        if (!created.open(QIODevice::WriteOnly)
            || !created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw DataError(QStringLiteral("No se puede escribir la base de datos %1: %2").arg(fileName, created.errorString()));
    }
    try {
        const DatabaseFile destination(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // A new file needs no journal, and it reaches the disk once, whole, below: no step waits for the
        // disk while it holds the connection.
        if (sqlite3_exec(destination.handle(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                         nullptr) != SQLITE_OK)
            throw DataError(QStringLiteral("Copia de %1: %2").arg(fileName, SqliteMessage::of(destination.handle())));
        // The lock is taken only once the destination is ready, so creating the file does not hold
        // the connection.
        auto guard = lock();
        sqlite3 *source = openedHandle();
        // A few pages at a time, letting others use the connection in between: its changes meanwhile
        // reach the copy, made through the same connection.
        copyDatabase(destination.handle(), source, fileName, [this, &guard] {
            guard.unlock();
            // A thread waiting for the connection takes it before the next step: released alone, the lock
            // often comes straight back here before the waiting thread has woken up.
            const auto until = std::chrono::steady_clock::now() + BackupHandOverLimit;
            // Waits at most 5 ms, checking every 20 µs; with no thread waiting, it takes the lock
            // back at once.
            while (m_waiting.load() > 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            guard.lock();
        });
        guard.unlock();   // the rest is the copy's own
        if (!sqlOnCopy.isEmpty()
            && sqlite3_exec(destination.handle(), sqlOnCopy.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DataError(QStringLiteral("Copia de %1: %2").arg(fileName, SqliteMessage::of(destination.handle())));
        // Flushed before the rename, so the target name never points at a copy that is still only
        // cached.
        syncToDisk(part);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // The rename replaces an existing target. On failure the part file is removed and the old file
    // stays.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(fileName).toStdString(), error);
    if (error) {
        QFile::remove(part);
        throw DataError(QStringLiteral("No se puede escribir la base de datos %1: %2")
                            .arg(fileName, QString::fromLocal8Bit(error.message().c_str())));
    }
}

void TFDConnection::RestoreFromFile(const QString &fileName)
{
    // Checked before locking, so a missing path or a directory fails without touching the
    // connection.
    if (!QFileInfo(fileName).isFile())
        throw DataError(QStringLiteral("No existe el archivo %1").arg(fileName));
    auto guard = lock();
    sqlite3 *destination = openedHandle();
    const DatabaseFile source(fileName, SQLITE_OPEN_READONLY);
    databaseChanged();   // first: a restore that fails half-way has changed the database too
    // Copied in one step under the lock, so no other thread runs SQL during the restore.
    copyDatabase(destination, source.handle(), fileName);
}

QString TFDConnection::IntegrityProblem()
{
    auto guard = lock();
    try {
        SqlStatement check = Prepare(QStringLiteral("PRAGMA quick_check(1)"));
        // quick_check(1) reports at most one problem, or the single row "ok"; an empty result
        // means the check passed.
        const QString answer = check.step() ? check.column(0).toString() : QString();
        return answer == QLatin1String("ok") ? QString() : answer;
    } catch (const DataError &error) {
        // A check that cannot run is itself reported as the problem.
        return error.message();
    }
}

QString TFDConnection::QuoteName(const QString &name)
{
    QString quoted = name;
    // Embedded quotes are doubled: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool TFDConnection::IsKeyword(const QString &name)
{
    const QByteArray word = name.toUtf8();
    return sqlite3_keyword_check(word.constData(), int(word.size())) != 0;
}
