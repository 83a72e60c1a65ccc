/*
 * Opens a query whose SQL came from outside in three steps. The text is first checked under the
 * connection's lock. The query is then closed and opened while a restricted scope can ask the
 * deadline timer whether to stop. A DataError raised after the deadline has passed is reported as
 * running out of time.
 */
#include "ReadOnlyQuery.h"

#include "DataError.h"
#include "ReadOnlySqlCheck.h"
#include "RestrictedSqlScope.h"
#include "TFDConnection.h"
#include "TFDQuery.h"

#include <QDeadlineTimer>
#include <QLocale>

void ReadOnlyQuery::open(TFDQuery *query, qint64 timeLimitMsecs)
{
    TFDConnection *connection = query->Connection();
    if (!connection)
        throw DataError(QStringLiteral("La consulta no tiene conexión con la base de datos"));
    const QDeadlineTimer deadline(timeLimitMsecs);
    // The scope lasts through Open, so the expiry test is in force while the query runs, not only
    // during the check.
    const RestrictedSqlScope restricted([&deadline] { return deadline.hasExpired(); });
    {
        // The lock is held only for the check and is released before the query opens.
        const auto lock = connection->lock();
        ReadOnlySqlCheck::check(connection->handle(), query->SQL());
    }
    try {
        query->Close();
        query->Open();
    } catch (const DataError &) {
        // The limit is shown in seconds to three significant digits: 10000 ms gives "10", 12345 ms
        // gives "12.3" (with the locale's decimal separator).
        if (deadline.hasExpired())
            throw DataError(QStringLiteral("La consulta ha tardado más de %1 segundos y se ha detenido")
                                .arg(QLocale().toString(double(timeLimitMsecs) / 1000.0, 'g', 3)));
        throw;
    }
}
