/*
 * Decides whether a SQL text only reads by preparing each of its statements in turn and never
 * running any of them. Each prepared statement must pass both sqlite3_stmt_readonly and a test of
 * its first keyword. Statements are counted, so a second statement or none at all is refused.
 * Preparing happens under a restricted scope, and a refusal by the authorizer (SQLITE_AUTH) is
 * reported as the read-only message rather than SQLite's own text.
 */
#include "ReadOnlySqlCheck.h"

#include "DataError.h"
#include "LocalEditScope.h"
#include "RestrictedSqlScope.h"
#include "SqliteMessage.h"

#include <sqlite3.h>

#include <QByteArray>

namespace {
const QString ReadOnlyMessage = QStringLiteral("La consulta solo puede leer datos");

// The statement's first keyword in upper case, past blanks and comments.
QByteArray firstKeyword(const char *sql, const char *end)
{
    const char *p = sql;
    while (p < end) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
        } else if (p + 1 < end && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/'))
                ++p;
            p += 2;
        } else {
            break;
        }
    }
    const char *start = p;
    while (p < end && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')))
        ++p;
    return QByteArray(start, int(p - start)).toUpper();
}
}

void ReadOnlySqlCheck::check(sqlite3 *db, const QString &sql)
{
    const RestrictedSqlScope restricted;
    // Statements are prepared only to be looked at: a write among them is refused, not made.
    const LocalEditScope looking(LocalEditScope::Exempt);
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    int statements = 0;
    while (tail < end) {
        const char *start = tail;
        sqlite3_stmt *statement = nullptr;
        // SQLite sets tail past the statement it has just prepared, so the next pass starts at the
        // following statement.
        if (const int result = sqlite3_prepare_v2(db, start, int(end - start), &statement, &tail); result != SQLITE_OK)
            throw DataError(result == SQLITE_AUTH ? ReadOnlyMessage : SqliteMessage::of(db));
        // A null statement with SQLITE_OK means only blanks, comments or a trailing ';' were left.
        if (!statement)
            break;
        const bool readOnly = sqlite3_stmt_readonly(statement) != 0;
        sqlite3_finalize(statement);
        const QByteArray keyword = firstKeyword(start, tail);
        // sqlite3_stmt_readonly is true for some statements that are not queries, such as BEGIN,
        // so the keyword must also be one that starts a query.
        if (!readOnly || (keyword != "SELECT" && keyword != "WITH" && keyword != "VALUES"))
            throw DataError(ReadOnlyMessage);
        // The count is taken after the read-only test: for "SELECT 1; SELECT 2" the second pass
        // throws the one-statement error.
        if (++statements > 1)
            throw DataError(QStringLiteral("La consulta debe ser una sola sentencia SQL"));
    }
    // An empty text, or one of blanks and comments only, prepares no statement and lands here.
    if (statements == 0)
        throw DataError(QStringLiteral("La sentencia SQL está vacía"));
}
