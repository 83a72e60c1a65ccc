/*
 * Caps lengths and attachments on a connection and replaces its printf() and format() with a
 * guard. The guard scans the format for the largest "%c" precision and refuses any beyond
 * MaxLength. Otherwise it forwards the call to the same built-in function on a private in-memory
 * connection capped at the same length, through a statement cached per argument count, and returns
 * that result.
 */
#include "SqlStatementLimits.h"

#include <QByteArray>
#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A connection of its own where SQLite's printf() or format() does what the guarded one lets through.
struct Formatter {
    QByteArray function;
    sqlite3 *db = nullptr;
    std::vector<sqlite3_stmt *> statements;   // "SELECT printf(?1, ..., ?n)" by n

    ~Formatter()
    {
        // The statements are finalized before the close, because the close fails while any remain
        // unfinalized.
        for (sqlite3_stmt *statement : statements)
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The largest number of times a "%c" of the format repeats its character, with "*" read from the arguments
// as SQLite reads them (a 32-bit integer, without its sign).
qint64 largestRepeat(const char *format, int argc, sqlite3_value **argv)
{
    // argv[0] is the format, so arguments for '*' start at 1; each '*' and each conversion moves
    // past one argument, and a missing argument counts as 0.
    int next = 1;
    qint64 largest = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (*++p == '%')
            continue;
        while (*p && std::strchr("-+ #!0,", *p))
            ++p;
        if (*p == '*') {
            ++next;
            ++p;
        }
        while (isDigit(*p))
            ++p;
        qint64 precision = 0;
        if (*p == '.') {
            if (*++p == '*') {
                // Only the low 32 bits count, and then the sign is dropped: 4294967295 reads as -1
                // and so gives precision 1. Digits written in the format wrap the same way and are
                // masked to 31 bits.
                const qint64 value = next < argc ? qint32(quint32(sqlite3_value_int64(argv[next]))) : 0;
                ++next;
                ++p;
                precision = value < 0 ? -value : value;
            } else {
                quint32 digits = 0;
                while (isDigit(*p))
                    digits = digits * 10 + quint32(*p++ - '0');
                precision = digits & 0x7fffffff;
            }
        }
        while (*p == 'l')
            ++p;
        if (!*p)
            break;
        // Example: "%.40000000c" gives 40000000, which is above MaxLength (33554432), so the call
        // is refused.
        if (*p == 'c')
            largest = std::max(largest, precision);
        ++next;
    }
    return largest;
}

void guardedPrintf(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    auto *formatter = static_cast<Formatter *>(sqlite3_user_data(context));
    const auto *format = argc > 0 ? reinterpret_cast<const char *>(sqlite3_value_text(argv[0])) : nullptr;
    if (format && largestRepeat(format, argc, argv) > SqlStatementLimits::MaxLength) {
        sqlite3_result_error_toobig(context);
        return;
    }
    // statements[n] holds the statement with n parameters, built on first use and kept for later
    // calls.
    if (formatter->statements.size() <= size_t(argc))
        formatter->statements.resize(size_t(argc) + 1, nullptr);
    sqlite3_stmt *&statement = formatter->statements[size_t(argc)];
    if (!statement) {
        QByteArray sql = "SELECT " + formatter->function + '(';
        for (int i = 1; i <= argc; ++i)
            sql += (i > 1 ? ",?" : "?") + QByteArray::number(i);
        sql += ')';
        // A failed prepare leaves the slot null, so the next call with the same argument count
        // tries again.
        if (sqlite3_prepare_v2(formatter->db, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
            sqlite3_result_error(context, sqlite3_errmsg(formatter->db), -1);
            return;
        }
    }
    for (int i = 0; i < argc; ++i)
        sqlite3_bind_value(statement, i + 1, argv[i]);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        sqlite3_result_value(context, sqlite3_column_value(statement, 0));
    } else {
        sqlite3_result_error(context, sqlite3_errmsg(formatter->db), -1);
        sqlite3_result_error_code(context, sqlite3_errcode(formatter->db));
    }
    // Reset and cleared so that the cached statement is ready for the next call and keeps no
    // copies of the arguments.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

void guardFormatting(sqlite3 *db, const char *function)
{
    auto formatter = std::make_unique<Formatter>();
    formatter->function = function;
    // If the private connection fails to open, the built-in function stays in place; the
    // unique_ptr frees the formatter, whose destructor closes any handle the failed open left.
    if (sqlite3_open_v2(":memory:", &formatter->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK)
        return;
    sqlite3_limit(formatter->db, SQLITE_LIMIT_LENGTH, SqlStatementLimits::MaxLength);
    // SQLite owns the formatter from here on and destroys it with the connection.
    sqlite3_create_function_v2(db, function, -1, SQLITE_UTF8, formatter.release(), guardedPrintf, nullptr, nullptr,
                               [](void *data) { delete static_cast<Formatter *>(data); });
}

} // namespace

void SqlStatementLimits::install(sqlite3 *db)
{
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxLength);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, MaxSqlLength);
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, MaxPatternLength);
    // A limit of 0 attached databases makes any ATTACH fail; sqlite3_limit can only lower SQLite's
    // compile-time maximums.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    guardFormatting(db, "printf");
    guardFormatting(db, "format");
}
