/*
 * Keeps report SQL to a single statement that only reads, using SQLite's authorizer. The
 * constructor installs authorize for the guard's life, and the destructor removes it. check
 * prepares each statement in the text. The authorizer marks the guard refused, which check reports
 * with the read-only message rather than SQLite's own error, and statements SQLite itself flags as
 * writing are refused as well.
 */
#include "ReadOnlySqlGuard.h"

#include "DataError.h"

#include <sqlite3.h>

#include <cstring>

namespace {
const QString ReadOnlyMessage = QStringLiteral("Las consultas de un informe solo pueden leer datos");
}

ReadOnlySqlGuard::ReadOnlySqlGuard(sqlite3 *db) : m_db(db)
{
    // From here on every prepare on this connection, not just check's, passes through authorize.
    sqlite3_set_authorizer(m_db, &ReadOnlySqlGuard::authorize, this);
}

ReadOnlySqlGuard::~ReadOnlySqlGuard()
{
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
}

int ReadOnlySqlGuard::authorize(void *guard, int action, const char *, const char *function, const char *, const char *)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // Any function but load_extension is allowed; a null function name is denied.
        if (function && std::strcmp(function, "load_extension") != 0)
            return SQLITE_OK;
        break;
    default:
        break;
    }
    static_cast<ReadOnlySqlGuard *>(guard)->m_refused = true;
    return SQLITE_DENY;
}

void ReadOnlySqlGuard::check(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    int statements = 0;
    while (tail < end) {
        sqlite3_stmt *statement = nullptr;
        m_refused = false;
        // tail moves past the statement just prepared. Trailing spaces or a comment then prepare
        // to a null statement, which ends the loop.
        const int rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), &statement, &tail);
        const bool readOnly = !statement || sqlite3_stmt_readonly(statement);
        sqlite3_finalize(statement);
        // Tested before rc, because a denial by the authorizer also makes the prepare fail.
        if (m_refused || (rc == SQLITE_OK && !readOnly))
            throw DataError(ReadOnlyMessage);
        if (rc != SQLITE_OK)
            throw DataError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // "SELECT 1; SELECT 2" throws on its second statement, while "SELECT 1; -- end" passes.
        if (statement && ++statements > 1)
            throw DataError(QStringLiteral("Una consulta de un informe debe ser una sola sentencia SQL"));
        if (!statement)
            break;
    }
    // Reached for empty text or text holding only comments or spaces.
    if (statements == 0)
        throw DataError(QStringLiteral("La sentencia SQL está vacía"));
}
