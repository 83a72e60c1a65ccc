#include "RestrictedSqlScope.h"

#include <QByteArray>

#include <sqlite3.h>

namespace {

// Innermost live scope of this thread; while it is null, authorize lets every action through.
thread_local RestrictedSqlScope *t_scope = nullptr;

// SQLite virtual-machine steps between two questions to shouldStop.
constexpr int kProgressSteps = 16;

bool isReadOnlySchemaPragma(const char *name)
{
    static const char *const allowed[] = {"table_info", "table_xinfo", "index_list", "index_info", "index_xinfo",
                                          "foreign_key_list"};
    for (const char *pragma : allowed)
        if (name && qstricmp(name, pragma) == 0)
            return true;
    return false;
}

bool isRefusedFunction(const char *name)
{
    static const char *const refused[] = {"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer"};
    for (const char *function : refused)
        if (name && qstricmp(name, function) == 0)
            return true;
    return false;
}

} // namespace

RestrictedSqlScope::RestrictedSqlScope(std::function<bool()> shouldStop) : m_shouldStop(std::move(shouldStop)), m_outer(t_scope)
{
    t_scope = this;
}

RestrictedSqlScope::~RestrictedSqlScope()
{
    t_scope = m_outer;
}

void RestrictedSqlScope::install(sqlite3 *db)
{
    sqlite3_progress_handler(db, kProgressSteps, &RestrictedSqlScope::progress, nullptr);
}

int RestrictedSqlScope::authorize(int action, const char *first, const char *second)
{
    if (!t_scope)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        return isReadOnlySchemaPragma(first) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        return isRefusedFunction(second) ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

int RestrictedSqlScope::progress(void *)
{
    // Scopes made without a shouldStop are passed over, so an outer one answers; a nonzero return
    // makes SQLite interrupt the running statement.
    for (RestrictedSqlScope *scope = t_scope; scope; scope = scope->m_outer)
        if (scope->m_shouldStop)
            return scope->m_shouldStop() ? 1 : 0;
    return 0;
}
