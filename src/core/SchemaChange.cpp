/*
 * Applies one column change to a table's schema row, writing it only if the row is unchanged since
 * it was read. Each round reads the partition's schema rows, finds the table's row, and asks
 * stateOf whether the change is already there. If not, it replaces the row on condition of the
 * Timestamp it read. A 412 answer starts a new round. A lost answer makes the next read decide
 * whether the write landed. rows is left as last read, with the table's row updated when the write
 * is accepted.
 */
#include "SchemaChange.h"

#include "CloudError.h"
#include "CloudNames.h"
#include "CloudRowWriter.h"
#include "CloudValueConverter.h"
#include "EntityTag.h"
#include "StoreLimits.h"
#include "TableClient.h"
#include "TableFilter.h"

namespace {
// Rounds of read, change and write before giving up while other devices keep changing the row.
constexpr int Rounds = 5;
}

bool SchemaChange::apply(const CloudSettings &settings, const QString &partition, const std::function<bool()> &stopped,
                         QList<CloudRow> &rows) const
{
    const bool setting = operation == QLatin1String("INSERT") || operation == QLatin1String("UPDATE");
    const QString filter = TableFilter::equal(CloudNames::PartitionKey, partition).text();
    bool answerLost = false;
    QString lastFailure;
    for (int round = 0; round < Rounds; ++round) {
        {
            CloudSettings reading = settings;
            // After a lost answer the read waits at most CloudRowWriter::SettleSeconds. If that
            // read fails, the first failure's message is reported, marked as a lost answer.
            if (answerLost)
                reading.requestTimeoutSeconds = qMin(reading.requestTimeoutSeconds, CloudRowWriter::SettleSeconds);
            TableClient client(reading, stopped);
            try {
                rows = client.queryEntities(CloudNames::SchemaTable, filter, 1000).rows;
            } catch (const CloudError &error) {
                throw CloudError(answerLost ? lastFailure : error.message(), error.httpStatus(), answerLost);
            }
        }
        CloudRow *row = nullptr;
        // RowKey matching ignores case, and when several rows match, the last one wins.
        for (CloudRow &candidate : rows) {
            if (candidate.value(CloudNames::RowKey).toUpper() == table.toUpper())
                row = &candidate;
        }
        // Absent row or unknown operation both answer false, but only after rows has been filled.
        if (!row || (!setting && operation != QLatin1String("DELETE")))
            return false;
        const State state = stateOf(*row);
        // Also covers a round after a lost answer in which the earlier write did land.
        if (state == State::Applied)
            return true;
        if (state == State::Conflicting)
            return false;

        // The row is written without its "Timestamp" (the store sets it), which stays in place for the list.
        CloudRow changed = *row;
        const QString version = changed.value(CloudNames::Timestamp);
        if (setting)
            changed.setColumn(field, type, QString(), true);
        else
            changed.deleteColumn(field);
        // StoreLimitError from here propagates before anything is sent.
        StoreLimits::check(changed);
        TableClient::WriteAnswer answer;
        try {
            answer = TableClient(settings, stopped).replace(CloudNames::SchemaTable, changed, EntityTag::forTimestamp(version));
        } catch (const CloudError &error) {
            if (!error.answerLost())
                throw;
            // The row read next tells whether the change landed.
            answerLost = true;
            lastFailure = error.message();
            continue;
        }
        if (answer.accepted()) {
            if (!answer.timestamp.isEmpty())
                changed.setColumn(CloudNames::Timestamp, answer.timestamp, CloudValueConverter::TypeDateTime);
            *row = changed;
            return true;
        }
        // Any refusal other than 412 is final.
        if (answer.status != 412)
            return false;
        answerLost = false;   // another device changed the row: read it again and change it anew
    }
    throw CloudError(answerLost ? lastFailure
                                : QStringLiteral("otros dispositivos cambian a la vez la descripción de la tabla %1").arg(table),
                     0, answerLost);
}

// Example: "INSERT" of field "Edad" as "number" on a row where "Edad" is "string" gives
// Conflicting, while "UPDATE" gives Absent and overwrites it; "DELETE" of a missing column gives
// Applied.
SchemaChange::State SchemaChange::stateOf(const CloudRow &row) const
{
    const int at = row.indexOf(field);
    if (operation == QLatin1String("DELETE"))
        return at < 0 ? State::Applied : State::Absent;
    if (at < 0)
        return State::Absent;
    if (row.columns.at(at).value == type)
        return State::Applied;
    return operation == QLatin1String("INSERT") ? State::Conflicting : State::Absent;
}
