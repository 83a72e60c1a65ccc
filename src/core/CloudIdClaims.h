#pragma once

#include "CloudSettings.h"

#include <QString>

#include <functional>

class QRegularExpression;

// Hands out keys of a user table's key column that no device has used. Each key handed out is claimed by
// inserting a row whose RowKey is made from the table, the column, the key's length and the key into the
// cloud table "IDENTIFICADORES" of the user's partition (created on first use): the insert fails when
// another device claimed the key first. The claims of a column follow one another in key order (length
// first, then text), so the claims after a key are read with one range query. Rows written without a
// claim (before claims existed, deleted ones included, or keys typed in) are looked up in the table itself.
class CloudIdClaims {
public:
    static const QString Table;

    CloudIdClaims(const CloudSettings &settings, const QString &partition, std::function<bool()> stopped = {});

    // candidate, or when it is claimed, the key after the highest claimed one from it on that matches the
    // LIKE pattern (empty: any key); or else the first key after that (CodeIncrement) that is neither
    // claimed nor held by a row of table. Claimed for this caller. field must be a plain column name.
    // Throws CloudError when the cloud cannot tell, and when no further key can be made from candidate.
    QString claim(const QString &table, const QString &field, const QString &candidate, const QString &pattern = QString());

private:
    // The key after the highest claim from key on that matches; key when there is none.
    QString pastClaims(const QString &table, const QString &field, const QString &key, const QRegularExpression &matches);
    bool heldByRow(const QString &table, const QString &field, const QString &key);
    // False when another device holds the claim.
    bool insertClaim(const QString &table, const QString &field, const QString &key);

    CloudSettings m_settings;
    QString m_partition;
    std::function<bool()> m_stopped;
};
