/*
 * Reserves key values across devices by inserting claim rows whose RowKey encodes table, column,
 * key length and key, so a duplicate insert is refused. claim tries the candidate first. On its
 * first conflict it reads, in one paged range query, the claims from that key on and jumps past
 * the highest one that matches the pattern; after that it steps with CodeIncrement. Even a won
 * claim is checked against the user table itself, since rows may exist without a claim; such a key
 * stays claimed and the next one is tried. Each request uses its own TableClient, with the timeout
 * cut to a row write's.
 */
#include "CloudIdClaims.h"

#include "CloudError.h"
#include "CloudNames.h"
#include "CloudRowWriter.h"
#include "CodeIncrement.h"
#include "FieldDefinitionCheck.h"
#include "LikePattern.h"
#include "TableClient.h"
#include "TableFilter.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

const QString CloudIdClaims::Table = QStringLiteral("IDENTIFICADORES");

namespace {
// Claims read per page.
constexpr int PageRows = 1000;

// Table and column, each percent-encoded: no character the store refuses in a key ("/", "\", "#", "?")
// remains, nor ":" that ends each part.
QString claimPrefix(const QString &table, const QString &field)
{
    // Only the table name is uppercased, so tables that differ only in case share claims; the
    // column name keeps its case.
    return QString::fromLatin1(QUrl::toPercentEncoding(table.toUpper()) + ':' + QUrl::toPercentEncoding(field) + ':');
}

// The key's length comes first, so that claims sort as keys do: the longer key is the higher one.
QString claimKey(const QString &table, const QString &field, const QString &key)
{
    // The length is that of the unencoded key, padded to four digits. For example, "100" gives
    // "0003:100", which sorts before every "0004:" key.
    return claimPrefix(table, field) + QStringLiteral("%1:").arg(key.size(), 4, 10, QLatin1Char('0'))
           + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

// Keys compare by length first, then as text.
bool comesBefore(const QString &key, const QString &other)
{
    // This mirrors the length-first order of claimKey, so "99" comes before "100".
    return key.size() != other.size() ? key.size() < other.size() : key < other;
}
}

CloudIdClaims::CloudIdClaims(const CloudSettings &settings, const QString &partition, std::function<bool()> stopped)
    : m_settings(settings), m_partition(partition), m_stopped(std::move(stopped))
{
    // Claim requests wait no longer than a row write does.
    m_settings.requestTimeoutSeconds = qMin(m_settings.requestTimeoutSeconds, CloudRowWriter::WriteSeconds);
}

QString CloudIdClaims::claim(const QString &table, const QString &field, const QString &candidate, const QString &pattern)
{
    if (!FieldDefinitionCheck::IsPlainName(field))
        throw CloudError(QStringLiteral("«%1» no es un nombre de campo válido").arg(field));
    // An empty pattern becomes "%", which matches any key.
    const QRegularExpression matches = LikePattern::matcher(pattern.isEmpty() ? QStringLiteral("%") : pattern);
    // An empty key means CodeIncrement could make no further key. The stop check runs before every
    // insert, so a cancel takes effect between requests.
    const auto usable = [&](const QString &key) {
        if (key.isEmpty())
            throw CloudError(QStringLiteral("No queda ningún identificador libre después de «%1» en la tabla %2")
                                 .arg(candidate, table));
        if (m_stopped && m_stopped())
            throw CloudError(QStringLiteral("Operación cancelada (identificador de la tabla %1)").arg(table));
        return key;
    };
    QString key = candidate;
    // The range read happens at most once per call; any later conflict only steps to the next key.
    bool caughtUp = false;
    while (true) {
        if (insertClaim(table, field, usable(key))) {
            // A row written without a claim may hold the key; the claim then marks it as used.
            if (!heldByRow(table, field, key))
                return key;
        } else if (!caughtUp) {
            // Claimed elsewhere: a cache behind the cloud. The claims from it on are read once.
            caughtUp = true;
            // When no matching claim lies at or past key, key comes back unchanged; the loop then
            // re-inserts it, conflicts, and, being caught up, steps with IncrementCode.
            key = pastClaims(table, field, key, matches);
            continue;
        }
        // Reached both when a won claim is held by a row, in which case the claim is kept so no
        // one takes it, and after any conflict once caught up.
        key = CodeIncrement::IncrementCode(key);
    }
}

QString CloudIdClaims::pastClaims(const QString &table, const QString &field, const QString &key,
                                  const QRegularExpression &matches)
{
    QString end = claimPrefix(table, field);
    // With ";" in place of the final ":", the range runs from key's claim to past the last claim
    // of this table and column.
    end.back() = QLatin1Char(';');   // the character after ":"
    const QString filter = TableFilter::equal(CloudNames::PartitionKey, m_partition)
                               .andAlso(TableFilter::textRange(CloudNames::RowKey, claimKey(table, field, key), end))
                               .text();
    TableClient client(m_settings, m_stopped);
    QString highest;
    QString nextPartition, nextRow;
    do {
        const TableClient::QueryResult page = client.queryEntities(Table, filter, PageRows, nextPartition, nextRow);
        for (const CloudRow &row : std::as_const(page.rows)) {
            const QString claimed = row.value(QStringLiteral("Valor"));
            // This keeps the highest claimed value not ordered before key that also matches the
            // pattern; claims outside the pattern cannot push the candidate.
            if (!comesBefore(claimed, key) && (highest.isEmpty() || comesBefore(highest, claimed))
                && matches.match(claimed).hasMatch())
                highest = claimed;
        }
        nextPartition = page.nextPartitionKey;
        nextRow = page.nextRowKey;
    } while (!nextRow.isEmpty());
    // For example, with claims "0005" and "0009" read from "0005", the result is
    // IncrementCode("0009").
    return highest.isEmpty() ? key : CodeIncrement::IncrementCode(highest);
}

bool CloudIdClaims::heldByRow(const QString &table, const QString &field, const QString &key)
{
    // Any row of the partition whose key column equals key counts, so one row per page is enough.
    const QString filter = TableFilter::equal(CloudNames::PartitionKey, m_partition)
                               .andAlso(TableFilter::equal(field, key))
                               .text();
    TableClient client(m_settings, m_stopped);
    QString nextPartition, nextRow;
    do {
        // A page may come back empty with a continuation: only the last one says that there is none.
        const TableClient::QueryResult page = client.queryEntities(table, filter, 1, nextPartition, nextRow);
        if (!page.rows.isEmpty())
            return true;
        nextPartition = page.nextPartitionKey;
        nextRow = page.nextRowKey;
    } while (!nextRow.isEmpty());
    return false;
}

bool CloudIdClaims::insertClaim(const QString &table, const QString &field, const QString &key)
{
    // The random mark is stored with the claim; after a lost answer, comparing it tells this
    // insert's row apart from another device's.
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    CloudRow row;
    row.setColumn(CloudNames::PartitionKey, m_partition);
    row.setColumn(CloudNames::RowKey, claimKey(table, field, key));
    row.setColumn(QStringLiteral("Tabla"), table.toUpper());
    row.setColumn(QStringLiteral("Campo"), field);
    row.setColumn(QStringLiteral("Valor"), key);
    row.setColumn(QStringLiteral("Marca"), mark);
    TableClient client(m_settings, m_stopped);
    // There are at most three attempts. A lost answer with nothing stored, or a missing table on
    // the first attempt, leads to another attempt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        TableClient::WriteAnswer answer;
        try {
            answer = client.insert(Table, row);
        } catch (const CloudError &error) {
            if (!error.answerLost())
                throw;
            // Whose claim the store holds now tells whether the insert landed.
            const std::optional<CloudRow> stored = client.readEntity(Table, m_partition, row.value(CloudNames::RowKey));
            // No claim is stored, so the insert did not land and it is sent again.
            if (!stored)
                continue;
            return stored->value(QStringLiteral("Marca")) == mark;
        }
        if (answer.accepted())
            return true;
        // A 409 means the RowKey already exists, so another claim holds this key.
        if (answer.status == 409)
            return false;
        // A 404 is taken as the table not existing yet. It is created once and the insert
        // repeated; a 404 on a later attempt throws.
        if (answer.status == 404 && attempt == 0) {
            client.createTable(Table);
            continue;
        }
        throw CloudError(QStringLiteral("La nube no ha aceptado el identificador «%1» de la tabla %2: %3 (HTTP %4)")
                             .arg(key, table, answer.reason)
                             .arg(answer.status),
                         int(answer.status));
    }
    throw CloudError(QStringLiteral("No se ha podido reservar el identificador «%1» de la tabla %2").arg(key, table), 0, true);
}
