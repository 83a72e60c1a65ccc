/*
 * Keeps a chain of scopes per thread and answers, for a connection's SQLite authorizer, which
 * written table or view is to be noted. Each scope makes itself the thread's innermost one when
 * built and puts the outer one back when destroyed, so scopes on a thread must end in the reverse
 * order they began. Only the innermost scope's mode counts.
 */
#include "LocalEditScope.h"

#include <QByteArray>

#include <sqlite3.h>

namespace {
thread_local LocalEditScope *t_scope = nullptr;
}

LocalEditScope::LocalEditScope(Mode mode) : m_mode(mode), m_outer(t_scope)
{
    t_scope = this;
}

LocalEditScope::~LocalEditScope()
{
    t_scope = m_outer;
}

const char *LocalEditScope::writtenName(int action, const char *first, const char *second)
{
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
        return first;
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
        return second;   // the table the index or trigger belongs to
    default:
        return nullptr;
    }
}

QString LocalEditScope::notedName(int action, const char *first, const char *second, const char *database,
                                  const char *trigger)
{
    // A trigger name means the write comes from a trigger, which is noted with no scope at all or
    // inside an Exempt one; any other write needs an innermost Noted scope. A null database passes
    // as the main one.
    const bool noting = trigger || (t_scope && t_scope->m_mode == Noted);
    if (!noting || (database && qstrcmp(database, "main") != 0))
        return QString();
    const char *name = writtenName(action, first, second);
    // SQLite's own tables change with every definition; the object defined is noted instead.
    if (!name || qstrnicmp(name, "sqlite_", 7) == 0)
        return QString();
    return QString::fromUtf8(name);
}
