/*
 * Posts the due scheduled entries and moves each one on. dueRows copies the due local rows under
 * the connection lock. run then builds each entry's journal row from the journal columns the entry
 * shares with it, and inserts that row under a key made from the entry's RowKey and its due date
 * and time. advance then writes the next date with version-checked updates, trying again while
 * other devices change the entry. Each settled write goes through Services::applyRow so the local
 * tables follow the cloud. mustBeSettled turns an unsettled write into CloudError, which ends the
 * run at that entry.
 */
#include "ScheduledPosting.h"

#include "CloudError.h"
#include "CloudNames.h"
#include "CloudRowWriter.h"
#include "CloudValueConverter.h"
#include "DateTimeText.h"
#include "FieldValue.h"
#include "TFDConnection.h"

namespace {
const QString Journal = QStringLiteral("DIARIO");
const QString Scheduled = QStringLiteral("DIARIOPROGRAMADO");
using CloudNames::Timestamp;

// Rounds of writing the next date over changes other devices make to the entry at the same time.
constexpr int Rounds = 5;

// A result column's name, with its field kind taken from the declared SQL type, so that stored
// values can be read back through FieldValue::fromStorage.
struct Column {
    QString name;
    TFieldType kind;
};

// Uses only the statement's column metadata, so a statement that yields no rows, such as the
// journal's "WHERE 0" probe, still gives its columns.
QList<Column> columnsOf(const SqlStatement &statement)
{
    QList<Column> columns;
    for (int i = 0; i < statement.columnCount(); ++i)
        columns.append({statement.columnName(i), fieldTypeFromDeclared(statement.columnDeclaredType(i))});
    return columns;
}

// Lets through only outcomes the caller can act on: written, or refused with or without the
// current row. NotWritten and Unknown become CloudError, and the error is marked as having an
// unknown outcome only for Unknown.
CloudWriteResult mustBeSettled(const CloudWriteResult &result)
{
    if (result.outcome == CloudWriteResult::NotWritten || result.outcome == CloudWriteResult::Unknown)
        throw CloudError(result.message(), 0, result.outcome == CloudWriteResult::Unknown);
    return result;
}

// Puts the store's new Timestamp on a row that was just written, so the local copy carries the
// version that a later conditional write sends. An empty timestamp leaves the row as it is.
CloudRow withTimestamp(CloudRow row, const QString &timestamp)
{
    if (!timestamp.isEmpty())
        row.setColumn(Timestamp, timestamp, CloudValueConverter::TypeDateTime);
    return row;
}
}

// A due entry as the local table holds it.
struct ScheduledPosting::LocalRow {
    // Shared by every row of one query, in the query's column order.
    QList<Column> columns;
    QVariantList values;   // in the columns' kinds

    int indexOf(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    // An absent column gives index -1, which QList::value turns into a null QVariant, and text()
    // then turns into an empty string.
    QVariant value(const QString &name) const { return values.value(indexOf(name)); }
    QString text(const QString &name) const { return value(name).toString(); }
};

ScheduledPosting::ScheduledPosting(TFDConnection *connection, const CloudSettings &settings, const QString &partition,
                                   std::function<bool()> stopped, Services services)
    : m_connection(connection), m_settings(settings), m_partition(partition), m_stopped(std::move(stopped)),
      m_services(std::move(services))
{
}

// Example: 31 Jan with "Mensual" gives 29 Feb in a leap year and 28 Feb otherwise, because
// QDate::addMonths clamps to the month's last day.
QDate ScheduledPosting::nextDate(const QDate &date, const QString &periodicity, bool *ends)
{
    // Steps are calendar days and months, never hours, so that a daylight-saving change between two dates
    // moves neither the day nor the time of day.
    *ends = false;
    if (periodicity == QLatin1String("Semanal"))
        return date.addDays(7);
    if (periodicity == QLatin1String("Quincenal"))
        return date.addDays(15);
    static const QList<QPair<QString, int>> months = {
        {QStringLiteral("Mensual"), 1},   {QStringLiteral("Bimensual"), 2}, {QStringLiteral("Trimestral"), 3},
        {QStringLiteral("Semestral"), 6}, {QStringLiteral("Anual"), 12}};
    for (const auto &[word, count] : months) {
        if (periodicity == word)
            return date.addMonths(count);
    }
    *ends = true;
    // For an unknown word the date comes back unchanged with ends set, so advance writes FechaFin
    // as the day before and closes the schedule.
    return date;
}

// An entry is due when its Fecha is on or before today, given as "yyyy-MM-dd" text, and it either
// has no FechaFin or is still before it. All rows are copied out before the lock goes, so no cloud
// call in run holds the lock.
QList<ScheduledPosting::LocalRow> ScheduledPosting::dueRows(const QDate &today)
{
    QList<LocalRow> rows;
    auto lock = m_connection->lock();
    SqlStatement due = m_connection->Prepare(
        QStringLiteral("SELECT * FROM DIARIOPROGRAMADO WHERE (Fecha < FechaFin OR FechaFin IS NULL) AND Fecha <= ?"));
    due.bind(1, today.toString(QStringLiteral("yyyy-MM-dd")));
    const QList<Column> columns = columnsOf(due);
    while (due.step()) {
        LocalRow row;
        row.columns = columns;
        for (int i = 0; i < columns.size(); ++i)
            row.values.append(FieldValue::fromStorage(columns.at(i).kind, due.column(i)));
        rows.append(row);
    }
    return rows;
}

void ScheduledPosting::run(const QDate &today, int &posted)
{
    QList<Column> journalColumns;
    {
        auto lock = m_connection->lock();
        // The journal's column list is read once, under the lock and before any cloud call.
        journalColumns = columnsOf(m_connection->Prepare(QStringLiteral("SELECT * FROM DIARIO WHERE 0")));
    }
    for (const LocalRow &entry : dueRows(today)) {
        // Checked before each entry, so a stop leaves the remaining entries due for the next run.
        if (m_stopped && m_stopped())
            return;
        QDate date;
        QTime time;
        // The due date and time feed both the journal id and the journal RowKey.
        DateTimeText::parseIso(entry.text(QStringLiteral("Fecha")), &date, &time);

        CloudRow journal;
        // Each journal column except Timestamp gets the entry's column of the same name, converted
        // to the journal column's kind, or null when the entry has no such column, so the row has
        // the journal's full shape.
        for (const Column &column : std::as_const(journalColumns)) {
            if (column.name.compare(Timestamp, Qt::CaseInsensitive) == 0)
                continue;
            const int from = entry.indexOf(column.name);
            const QVariant value = from < 0 ? QVariant() : FieldValue::fromStorage(column.kind, entry.values.at(from));
            const CloudColumn cloud = CloudValueConverter::toCloud(column.name, value, column.kind);
            journal.setColumn(cloud.name, cloud.value, cloud.type);
        }
        // Overwrites any copied ID_DIARIO with an id claimed for the due date.
        journal.setColumn(QStringLiteral("ID_DIARIO"), m_services.journalId(date));
        journal.setColumn(CloudNames::PartitionKey, m_partition);
        // Example: an entry with key "K1" due 2024-03-05 09:30:00.000 gives
        // "K1@20240305093000000". Every device builds the same key for the same period, so a
        // second insert meets the first row.
        journal.setColumn(CloudNames::RowKey, entry.text(CloudNames::RowKey) + QLatin1Char('@')
                                                        + date.toString(QStringLiteral("yyyyMMdd"))
                                                        + time.toString(QStringLiteral("hhmmsszzz")));
        CloudRowWriter writer(m_settings, m_stopped);
        // A plain insert carries no version (empty string).
        CloudWriteResult inserted = mustBeSettled(writer.write(Journal, CloudRowWriter::Operation::Insert, journal, QString()));
        if (inserted.outcome == CloudWriteResult::DeletedElsewhere && inserted.current) {
            // The period's entry was deleted and the entry is due for it again: it is written anew over the
            // deleted row, by whichever device comes first.
            inserted = mustBeSettled(
                writer.write(Journal, CloudRowWriter::Operation::Replace, journal, inserted.current->value(Timestamp)));
        }
        // Only a row written by this run counts toward posted, and it is applied with the
        // Timestamp the store gave it.
        if (inserted.written()) {
            ++posted;
            m_services.applyRow(Journal, withTimestamp(journal, inserted.timestamp));
        } else if (inserted.current) {
            // Another device, or a run cut before, posted this period: its row stands.
            m_services.applyRow(Journal, *inserted.current);
        }
        // Reached whether the journal row was written here, already existed, or neither, so the
        // date moves on once the insert has settled.
        advance(entry);
    }
}

// The next date comes from the entry's own Fecha, not from today, so an entry several periods
// behind moves on one period per run.
void ScheduledPosting::advance(const LocalRow &entry)
{
    QDate date;
    QTime time;
    const QString dueText = entry.text(QStringLiteral("Fecha"));
    DateTimeText::parseIso(dueText, &date, &time);
    bool ends = false;
    const QDate next = nextDate(date, entry.text(QStringLiteral("Periodicidad")), &ends);
    const CloudColumn fecha = CloudValueConverter::toCloud(QStringLiteral("Fecha"), DateTimeText::toIso(next, time),
                                                           TFieldType::ftDateTime);
    // FechaFin is the day before the current due date. When the schedule ends, Fecha stays at that
    // date, so "Fecha < FechaFin" fails and dueRows never returns the entry again.
    const CloudColumn fechaFin = CloudValueConverter::toCloud(
        QStringLiteral("FechaFin"), DateTimeText::toIso(date.addDays(-1), time), TFieldType::ftDateTime);

    // Only the dates change: the entry's other columns stay as the cloud holds them.
    CloudRow row;
    row.setColumn(CloudNames::PartitionKey, m_partition);
    row.setColumn(CloudNames::RowKey, entry.text(CloudNames::RowKey));
    // The first round's version is the Timestamp held locally, so the update lands only if the
    // cloud row has not changed since the last pull.
    QString version = entry.text(Timestamp);
    CloudRow stored;   // the entry as a refused round read it from the cloud
    for (int round = 0; round < Rounds; ++round) {
        row.setColumn(fecha.name, fecha.value, fecha.type);
        if (ends)
            row.setColumn(fechaFin.name, fechaFin.value, fechaFin.type);
        const CloudWriteResult result
            = mustBeSettled(CloudRowWriter(m_settings, m_stopped).write(Scheduled, CloudRowWriter::Operation::Update, row, version));
        // stored is empty after a first-round success, or the row read in the last refused round,
        // plus the dates just written; that row is then applied with the new Timestamp.
        if (result.written()) {
            for (const CloudColumn &column : std::as_const(row.columns))
                stored.setColumn(column.name, column.value, column.type);
            m_services.applyRow(Scheduled, withTimestamp(stored, result.timestamp));
            return;
        }
        // A refusal with no current row is taken as the entry being gone, and it is applied
        // locally as a row with only its RowKey and Deleted set to true.
        if (!result.current) {
            CloudRow gone;
            gone.setColumn(CloudNames::RowKey, row.value(CloudNames::RowKey));
            gone.setColumn(QStringLiteral("Deleted"), QStringLiteral("true"), CloudValueConverter::TypeBoolean);
            m_services.applyRow(Scheduled, gone);
            return;
        }
        const CloudRow &current = *result.current;
        const int at = current.indexOf(QStringLiteral("Fecha"));
        // Retries only while the cloud row still exists, is not deleted, and its Fecha, converted
        // to local form, equals the ISO text of the date just posted.
        const bool stillDue = at >= 0 && !CloudRowWriter::isDeleted(current)
                              && CloudValueConverter::toLocal(current.columns.at(at).value, current.columns.at(at).type,
                                                              TFieldType::ftDateTime)
                                     == QVariant(DateTimeText::toIso(date, time));
        if (!stillDue) {
            // Another device moved the entry on, or its user moved or deleted it: that stands.
            m_services.applyRow(Scheduled, current);
            return;
        }
        // Next round writes the same dates over the row as now read, conditioned on its Timestamp.
        stored = current;
        version = current.value(Timestamp);
    }
    // Reached only after every round was refused while the entry stayed due.
    throw CloudError(QStringLiteral("otros dispositivos cambian a la vez el apunte periódico %1")
                         .arg(entry.text(QStringLiteral("ID_DIARIO"))));
}
