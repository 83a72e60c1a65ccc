#pragma once

#include "CloudRow.h"
#include "CloudSettings.h"

#include <QList>

// Loads many rows into a cloud table: entity group transactions ($batch) of up to 100 inserts of one
// partition each, several requests in flight at once. For filling the store before a measurement.
class TableBatchWriter {
public:
    static constexpr int RowsPerBatch = 100;

    explicit TableBatchWriter(const CloudSettings &settings, int writers = 8);

    // Inserts every row; rows of one batch must share their partition. Throws CloudError when a batch
    // is refused.
    void insert(const QString &table, const QList<CloudRow> &rows);

private:
    CloudSettings m_settings;
    int m_writers;
};
