#include "THtFireDacAdapter.h"

#include "DataError.h"
#include "ReadOnlySqlGuard.h"
#include "ResultSetReader.h"
#include "TFDConnection.h"
#include "THtQueryDataSet.h"

THtFireDacAdapter::THtFireDacAdapter(TFDConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

TDataSet *THtFireDacAdapter::OpenQuery(const QString &sql, const QVariantList &positional, const QVariantMap &named,
                                       QObject *owner)
{
    if (!m_connection)
        throw DataError(QStringLiteral("El informe no tiene conexión con la base de datos"));
    QVariantMap lowerNamed;
    for (auto it = named.constBegin(); it != named.constEnd(); ++it)
        lowerNamed.insert(it.key().toLower(), it.value());

    const auto lock = m_connection->lock();
    sqlite3 *db = m_connection->handle();
    ReadOnlySqlGuard guard(db);
    guard.check(sql);
    SqlStatement statement(db, sql);
    int nextPositional = 0;
    for (int i = 1; i <= statement.parameterCount(); ++i) {
        const QString name = statement.parameterName(i);
        if (name.isEmpty() || name.startsWith(QLatin1Char('?'))) {
            if (nextPositional >= positional.size())
                throw DataError(QStringLiteral("Faltan valores para los parámetros \"?\" de la consulta"));
            statement.bind(i, positional.at(nextPositional++));
        } else {
            const auto found = lowerNamed.constFind(name.mid(1).toLower());
            if (found == lowerNamed.constEnd())
                throw DataError(QStringLiteral("Falta el valor del parámetro %1 de la consulta").arg(name));
            statement.bind(i, *found);
        }
    }
    ResultSetReader reader(statement, false);
    auto *dataSet = new THtQueryDataSet(reader.fieldDefs(), reader.takeRecords(), owner);
    dataSet->Open();
    return dataSet;
}
