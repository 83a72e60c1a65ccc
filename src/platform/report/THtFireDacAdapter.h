#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "TFDConnection.h"

class THtSqlCursor;

// The report engine's way to the local database: runs a template's SQL statement, which may only read and
// is prepared restricted (RestrictedSqlScope), and hands its rows over as a cursor. It does not own the
// connection.
class THtFireDacAdapter : public QObject {
    Q_OBJECT
public:
    explicit THtFireDacAdapter(TFDConnection *connection, QObject *parent = nullptr);

    // "?" and "?NNN" parameters take the values of positional in order; ":name" parameters the value of
    // named under that name, compared without regard to case. Throws DataError for a statement that
    // writes, several statements, a missing value or the database's own error. The cursor belongs to owner
    // and holds the connection's lock while it lives.
    THtSqlCursor *OpenQuery(const QString &sql, const QVariantList &positional, const QVariantMap &named, QObject *owner);

private:
    QPointer<TFDConnection> m_connection;
};
