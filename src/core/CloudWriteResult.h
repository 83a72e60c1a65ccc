#pragma once

#include "CloudRow.h"

#include <QString>

#include <optional>

// What became of one row written to the cloud, as far as the cloud could tell.
class CloudWriteResult {
public:
    enum Outcome {
        Written,            // the cloud holds the row as sent (an earlier attempt's write included)
        NotWritten,         // the cloud did not take it and nothing changed there
        Unknown,            // the answer was lost and the cloud could not be asked: sending it again is safe
        ChangedElsewhere,   // another device changed the row since it was read; current holds it now
        DeletedElsewhere,   // another device deleted the row, or the cloud never held it
    };

    Outcome outcome = NotWritten;
    QString reason;                    // NotWritten, Unknown: why, for the user
    QString timestamp;                 // Written: the stored row's Timestamp, when the cloud gave it
    std::optional<CloudRow> current;   // ChangedElsewhere, DeletedElsewhere: the cloud's row, when it has one

    bool written() const { return outcome == Written; }
    // What the user is told, in Spanish; empty for a written row.
    QString message() const;
};
