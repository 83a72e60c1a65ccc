/*
 * Writes one row with a single insert, replace or merge carrying the read version, and turns the
 * answer into a verdict. A delete is a merge that sets "Deleted" to true. When a refusal may come
 * from an earlier sending, or the answer is lost, settle reads the row back. If the stored row
 * holds the sent values, the write counts as done; otherwise the outcome is changed, deleted or
 * unknown. Both the write and the settling read have shortened timeouts.
 */
#include "CloudRowWriter.h"

#include "CloudError.h"
#include "CloudNames.h"
#include "CloudValueConverter.h"
#include "EntityTag.h"
#include "TableClient.h"

namespace {
const QString Deleted = QStringLiteral("Deleted");
using CloudNames::Timestamp;

// The reason is given in the message only when the store sent one; the HTTP status always is.
QString refusal(const TableClient::WriteAnswer &answer)
{
    const QString status = QStringLiteral("HTTP %1").arg(answer.status);
    return answer.reason.isEmpty() ? QStringLiteral("la nube lo ha rechazado (%1)").arg(status)
                                   : QStringLiteral("la nube lo ha rechazado: %1 (%2)").arg(answer.reason, status);
}

CloudWriteResult outcome(CloudWriteResult::Outcome kind, const QString &reason = QString())
{
    CloudWriteResult result;
    result.outcome = kind;
    result.reason = reason;
    return result;
}
}

CloudRowWriter::CloudRowWriter(const CloudSettings &settings, std::function<bool()> stopped)
    : m_settings(settings), m_stopped(std::move(stopped))
{
    // No write request waits longer than WriteSeconds, whatever the settings allow.
    m_settings.requestTimeoutSeconds = qMin(m_settings.requestTimeoutSeconds, WriteSeconds);
}

CloudWriteResult CloudRowWriter::write(const QString &table, Operation operation, CloudRow row, const QString &version)
{
    // The version travels only as the entity tag, never as a column of the row.
    row.deleteColumn(Timestamp);
    if (operation == Operation::Delete)
        row.setColumn(Deleted, QStringLiteral("true"), CloudValueConverter::TypeBoolean);
    TableClient::WriteAnswer answer;
    try {
        TableClient client(m_settings, m_stopped);
        const QByteArray ifMatch = EntityTag::forTimestamp(version);
        if (operation == Operation::Insert)
            answer = client.insert(table, row);
        else if (operation == Operation::Replace)
            answer = client.replace(table, row, ifMatch);
        else
            answer = client.merge(table, row, ifMatch);
    } catch (const CloudError &error) {
        // An error with a known answer means nothing was written; a lost answer may hide a write
        // that landed, so the row is read back.
        if (!error.answerLost())
            return outcome(CloudWriteResult::NotWritten, error.message());
        return settle(table, operation, row, version, true, error.message());
    }
    if (answer.accepted()) {
        CloudWriteResult result = outcome(CloudWriteResult::Written);
        result.timestamp = answer.timestamp;
        return result;
    }
    // A 409 on an insert means the row exists, possibly from an earlier sending of this same row.
    // A 412 on the others means the version moved on, possibly because of this write.
    const bool earlierAttemptMayExplain = operation == Operation::Insert ? answer.status == 409 : answer.status == 412;
    if (earlierAttemptMayExplain)
        return settle(table, operation, row, version, false, refusal(answer));
    // A 404 on a replace, update or delete means the row is gone.
    if (operation != Operation::Insert && answer.status == 404)
        return outcome(CloudWriteResult::DeletedElsewhere);
    return outcome(CloudWriteResult::NotWritten, refusal(answer));
}

CloudWriteResult CloudRowWriter::settle(const QString &table, Operation operation, const CloudRow &row,
                                        const QString &version, bool answerLost, const QString &failure)
{
    // A stopped write is not read back; it ends as Unknown.
    if (m_stopped && m_stopped())
        return outcome(CloudWriteResult::Unknown, failure);
    std::optional<CloudRow> stored;
    try {
        CloudSettings reading = m_settings;
        // The read-back gets its own shorter timeout, so a silent store still gives a verdict
        // soon.
        reading.requestTimeoutSeconds = qMin(reading.requestTimeoutSeconds, SettleSeconds);
        TableClient client(reading, m_stopped);
        stored = client.readEntity(table, row.value(CloudNames::PartitionKey), row.value(CloudNames::RowKey));
    } catch (const CloudError &) {
        return outcome(CloudWriteResult::Unknown, failure);
    }
    // With no row stored, a refused insert did not write, but an insert whose answer was lost may
    // yet land and so stays Unknown. For the other operations, a missing row means it was deleted
    // elsewhere.
    if (!stored) {
        if (operation == Operation::Insert)
            return outcome(answerLost ? CloudWriteResult::Unknown : CloudWriteResult::NotWritten, failure);
        return outcome(CloudWriteResult::DeletedElsewhere);
    }
    // The write counts as done when the stored row holds every sent value, or, for a delete, when
    // the row is already marked deleted. The stored Timestamp becomes the new version.
    if (holdsValues(*stored, row) || (operation == Operation::Delete && isDeleted(*stored))) {
        CloudWriteResult result = outcome(CloudWriteResult::Written);
        result.timestamp = stored->value(Timestamp);
        return result;
    }
    // The row is as it was read: the write has not happened (yet); the same write may be sent again.
    if (answerLost && operation != Operation::Insert
        && CloudValueConverter::lengthenTimestamp(stored->value(Timestamp)) == CloudValueConverter::lengthenTimestamp(version))
        return outcome(CloudWriteResult::Unknown, failure);
    // Otherwise someone else changed or deleted the row, and the current stored row is handed back
    // to the caller.
    CloudWriteResult result = outcome(isDeleted(*stored) ? CloudWriteResult::DeletedElsewhere : CloudWriteResult::ChangedElsewhere);
    result.current = std::move(stored);
    return result;
}

bool CloudRowWriter::holdsValues(const CloudRow &stored, const CloudRow &sent)
{
    // Only the sent columns are checked, so extra stored columns, such as those kept by a merge,
    // do not count against a match.
    for (const CloudColumn &column : sent.columns) {
        if (column.name == Timestamp)
            continue;
        const int at = stored.indexOf(column.name);
        if (at < 0) {
            // A column missing from the stored row matches only an empty sent value.
            if (!column.value.isEmpty())
                return false;
            continue;
        }
        if (!CloudValueConverter::sameValue(column, stored.columns.at(at)))
            return false;
    }
    return true;
}

bool CloudRowWriter::isDeleted(const CloudRow &row)
{
    // Only the exact text "true" marks a row as deleted.
    return row.value(Deleted) == QLatin1String("true");
}
