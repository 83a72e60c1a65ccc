#pragma once

#include <QString>

// The system properties the table service keeps on every row.
namespace TableProperty {
inline const QString PartitionKey = QStringLiteral("PartitionKey");
inline const QString RowKey = QStringLiteral("RowKey");
inline const QString Timestamp = QStringLiteral("Timestamp");
}
