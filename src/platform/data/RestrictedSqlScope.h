#pragma once

#include <functional>

struct sqlite3;

// While one lives on a thread, the SQL that thread prepares on the connections runs restricted, as SQL
// written by scripts must: no ATTACH or DETACH (nor VACUUM INTO a file), no PRAGMA except the read-only
// questions about a table's columns and indexes, no functions that load code or touch files. A statement
// refused this way fails to prepare with SQLite's "not authorized". Every statement the thread runs also
// asks shouldStop now and then and is interrupted when it answers true, so that a script's budget and
// stop request reach a long query. Scopes nest; the innermost one's shouldStop is asked.
class RestrictedSqlScope {
public:
    explicit RestrictedSqlScope(std::function<bool()> shouldStop = {});
    ~RestrictedSqlScope();
    RestrictedSqlScope(const RestrictedSqlScope &) = delete;
    RestrictedSqlScope &operator=(const RestrictedSqlScope &) = delete;

    // Hooks a connection so that scopes' stop requests reach its statements; called once when it opens.
    static void install(sqlite3 *db);
    // The verdict on an action of the connection's authorizer: SQLITE_OK, or SQLITE_DENY when a scope on
    // this thread refuses it.
    static int authorize(int action, const char *first, const char *second);

private:
    static int progress(void *);

    std::function<bool()> m_shouldStop;
    RestrictedSqlScope *m_outer;
};
