/*
 * Opens report queries on a FireDac connection and returns them as THtSqlCursor objects. OpenQuery
 * locks the connection and checks that the text only reads, then prepares it and pairs each
 * parameter with a value. The lock moves into the cursor, so the connection stays locked while the
 * cursor lives.
 */
#include "THtFireDacAdapter.h"

#include "DataError.h"
#include "ReadOnlySqlCheck.h"
#include "RestrictedSqlScope.h"
#include "THtSqlCursor.h"

THtFireDacAdapter::THtFireDacAdapter(TFDConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

THtSqlCursor *THtFireDacAdapter::OpenQuery(const QString &sql, const QVariantList &positional, const QVariantMap &named,
                                       QObject *owner)
{
    if (!m_connection)
        throw DataError(QStringLiteral("El informe no tiene conexión con la base de datos"));
    // Named keys are lower-cased here, so a ":Desde" parameter matches a "desde" or "DESDE" key.
    QVariantMap lowerNamed;
    for (auto it = named.constBegin(); it != named.constEnd(); ++it)
        lowerNamed.insert(it.key().toLower(), it.value());

    auto lock = m_connection->lock();
    sqlite3 *db = m_connection->handle();
    ReadOnlySqlCheck::check(db, sql);
    const RestrictedSqlScope restricted;
    SqlStatement statement(db, sql);
    QVariantList values;
    int nextPositional = 0;
    for (int i = 1; i <= statement.parameterCount(); ++i) {
        const QString name = statement.parameterName(i);
        // Unnamed and "?"-named parameters take the positional values in order, so "?5" gets the
        // next value, not the fifth. Unused positional values are ignored.
        if (name.isEmpty() || name.startsWith(QLatin1Char('?'))) {
            if (nextPositional >= positional.size())
                throw DataError(QStringLiteral("Faltan valores para los parámetros \"?\" de la consulta"));
            values << positional.at(nextPositional++);
        } else {
            // mid(1) drops the parameter's prefix character before the lookup.
            const auto found = lowerNamed.constFind(name.mid(1).toLower());
            if (found == lowerNamed.constEnd())
                throw DataError(QStringLiteral("Falta el valor del parámetro %1 de la consulta").arg(name));
            values << *found;
        }
    }
    return new THtSqlCursor(std::move(lock), std::move(statement), std::move(values), owner);
}
