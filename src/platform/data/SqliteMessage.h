#pragma once

#include <QString>

struct sqlite3;

// SQLite's error texts as the user reads them, in Spanish: "no such table: NOEXISTE" becomes "No existe la
// tabla NOEXISTE". What SQLite names (a table, a column, a function) stays in the sentence; a text this class
// does not know keeps SQLite's own words after a Spanish sentence for its result code.
class SqliteMessage {
public:
    // The connection's last error.
    static QString of(sqlite3 *db);
    // SQLite's text for a result code (sqlite3_errmsg or sqlite3_errstr).
    static QString spanish(int resultCode, const QString &sqliteText);
};
