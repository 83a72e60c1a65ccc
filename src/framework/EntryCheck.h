#pragma once

#include <QString>
#include <QStringList>

class TDataSet;
class TFDConnection;
class TwwDataGrid;

// What a row of a list window must satisfy before it is written: fields that must have a value, amounts
// that money columns hold to the cent and, when asked for, a key that no other row of the table has. A
// refusal is a Spanish message that names the field by the title the list's grid gives it.
class EntryCheck {
public:
    // The largest amount, of either sign, that a money column holds exactly.
    static constexpr double AmountLimit = 999999999999.99;

    QStringList requiredFields;
    QStringList amountFields;
    bool uniqueKey = false;

    // Empty when the row may be written. keyField: the key column, empty when the row keeps its key;
    // ownRowKey: the cloud key of the row it replaces (empty for a new row).
    QString problem(const TDataSet &row, const QString &table, const QString &keyField, const QString &ownRowKey,
                    TFDConnection &cache, const TwwDataGrid &grid) const;
};
