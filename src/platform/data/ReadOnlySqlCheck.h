#pragma once

#include <QString>

struct sqlite3;

// Whether a SQL text only reads: one statement, a SELECT (WITH and VALUES included) that SQLite prepares
// as read-only, prepared restricted (RestrictedSqlScope). ATTACH, PRAGMA, transactions, writes and schema
// changes are refused. The check changes nothing on the connection; hold the connection's lock while it runs.
class ReadOnlySqlCheck {
public:
    // Throws DataError for a text that does not only read, or that SQLite cannot prepare.
    static void check(sqlite3 *db, const QString &sql);
};
