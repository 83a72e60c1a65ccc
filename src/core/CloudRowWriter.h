#pragma once

#include "CloudRow.h"
#include "CloudSettings.h"
#include "CloudWriteResult.h"

#include <functional>

// Writes one row to a cloud table so that sending it again is always safe, and settles what became of it.
// Updates and deletes (a "Deleted" = true update) change the columns sent and keep the others the stored
// row has (a field this device does not know); a replace makes the row as sent the whole stored row. All
// three hold only while the row is at the version it was read at; a refusal that an earlier attempt may
// explain (409 on an insert, 412 otherwise) and a lost answer are settled by reading the row back: the row
// as sent counts as written, whoever wrote it.
class CloudRowWriter {
public:
    // Replace: the row as sent becomes the whole stored row, settled like an update.
    enum class Operation { Insert, Update, Delete, Replace };
    // A write waits this long for its answer, and a read that settles it this long more, so that a store
    // that stopped answering ends a write with a verdict within about 15 s.
    static constexpr int WriteSeconds = 10;
    static constexpr int SettleSeconds = 4;

    // stopped: asked while a request runs; a stopped write ends as not known.
    explicit CloudRowWriter(const CloudSettings &settings, std::function<bool()> stopped = {});

    // row: the keys and the columns to store, without "Timestamp". version: the Timestamp of the row as
    // it was read (empty: any version).
    CloudWriteResult write(const QString &table, Operation operation, CloudRow row, const QString &version);

    // True when stored holds every column of sent with the same value (a missing column counts as empty).
    static bool holdsValues(const CloudRow &stored, const CloudRow &sent);
    static bool isDeleted(const CloudRow &row);

private:
    CloudWriteResult settle(const QString &table, Operation operation, const CloudRow &row, const QString &version,
                            bool answerLost, const QString &failure);

    CloudSettings m_settings;
    std::function<bool()> m_stopped;
};
