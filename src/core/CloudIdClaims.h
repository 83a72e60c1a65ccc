#pragma once

#include "CloudSettings.h"

#include <QString>

#include <functional>

// Hands out keys of a user table's key column that no device has used. Each key handed out is claimed by
// inserting a row whose RowKey is made from the table, the column and the key into the cloud table
// "IDENTIFICADORES" of the user's partition (created on first use): the insert fails when another device
// claimed the key first. Rows written before claims existed (deleted ones included) are looked up in the
// table itself.
class CloudIdClaims {
public:
    static const QString Table;

    CloudIdClaims(const CloudSettings &settings, const QString &partition, std::function<bool()> stopped = {});

    // candidate, or the first key after it (CodeIncrement), that is neither claimed nor held by a row of
    // table, claimed for this caller. field must be a plain column name. Throws CloudError when the cloud
    // cannot tell, and when no further key can be made from candidate.
    QString claim(const QString &table, const QString &field, const QString &candidate);

private:
    bool heldByRow(const QString &table, const QString &field, const QString &key);
    // False when another device holds the claim.
    bool insertClaim(const QString &table, const QString &field, const QString &key);

    CloudSettings m_settings;
    QString m_partition;
    std::function<bool()> m_stopped;
};
