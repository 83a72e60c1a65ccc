#pragma once

#include <QString>

struct sqlite3;

// While it lives, statements prepared on the connection may only read: SELECT (with CTEs) over tables and
// functions. Writing, schema changes, ATTACH, PRAGMA and transactions are refused when prepared. Hold the
// connection's lock for the guard's whole life.
class ReadOnlySqlGuard {
public:
    explicit ReadOnlySqlGuard(sqlite3 *db);
    ~ReadOnlySqlGuard();
    ReadOnlySqlGuard(const ReadOnlySqlGuard &) = delete;
    ReadOnlySqlGuard &operator=(const ReadOnlySqlGuard &) = delete;

    // Checks that sql is one statement that only reads; throws DataError otherwise.
    void check(const QString &sql);

private:
    static int authorize(void *guard, int action, const char *, const char *function, const char *, const char *);

    sqlite3 *m_db;
    bool m_refused = false;
};
