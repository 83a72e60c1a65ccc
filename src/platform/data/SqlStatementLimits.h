#pragma once

struct sqlite3;

// What one SQL statement may take on a connection, so that SQL written by scripts, templates and lookups
// neither exhausts memory nor outlives its time limit: texts and blobs of at most MaxLength bytes (any text
// a script may hold, in UTF-8), statements of at most MaxSqlLength bytes, LIKE and GLOB patterns of at most
// MaxPatternLength, no attached databases. SQLite's printf() and format() repeat a "%c" as many times as its
// precision says in one step that nothing interrupts, whatever the length limit: here they refuse such a
// precision beyond MaxLength ("string or blob too big") and leave everything else to SQLite's own.
class SqlStatementLimits {
public:
    static constexpr int MaxLength = 32 * 1024 * 1024;
    static constexpr int MaxSqlLength = 1024 * 1024;
    static constexpr int MaxPatternLength = 1000;

    // Sets the limits on a connection when it opens.
    static void install(sqlite3 *db);
};
