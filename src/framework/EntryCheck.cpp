/*
 * Checks a row in three steps and returns the first refusal: required fields, then amount bounds,
 * then key uniqueness against the local cache.
 */
#include "EntryCheck.h"

#include "TDataSet.h"
#include "TFDConnection.h"
#include "TField.h"
#include "TwwColumn.h"
#include "TwwDataGrid.h"

#include <cmath>

namespace {
QString caption(const TwwDataGrid &grid, const QString &field)
{
    // A missing column or an empty title falls back to the field name.
    const TwwColumn *column = grid.ColumnByFieldName(field);
    return column && !column->Title().isEmpty() ? column->Title() : field;
}
}

QString EntryCheck::problem(const TDataSet &row, const QString &table, const QString &keyField,
                            const QString &ownRowKey, TFDConnection &cache, const TwwDataGrid &grid) const
{
    for (const QString &name : requiredFields) {
        const TField *field = row.FindField(name);
        // A listed field the row lacks is skipped, and text made only of whitespace counts as
        // empty.
        if (field && (field->IsNull() || field->AsString().trimmed().isEmpty()))
            return QStringLiteral("«%1» no puede quedar vacío.").arg(caption(grid, name));
    }
    for (const QString &name : amountFields) {
        const TField *field = row.FindField(name);
        if (!field || field->IsNull())
            continue;
        const double amount = field->AsFloat();
        // NaN and infinities are refused; for example 1e12 exceeds the limit and is refused.
        if (!std::isfinite(amount) || std::fabs(amount) > AmountLimit)
            return QStringLiteral("«%1» admite importes entre -999.999.999.999,99 y 999.999.999.999,99.")
                .arg(caption(grid, name));
    }
    const TField *key = uniqueKey && !keyField.isEmpty() ? row.FindField(keyField) : nullptr;
    // No lookup runs unless uniqueness is asked for and the row has a non-empty value in the given
    // key field.
    if (!key || key->AsString().isEmpty())
        return QString();
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND RowKey IS NOT ?")
                            .arg(TFDConnection::QuoteName(table), TFDConnection::QuoteName(keyField));
    // An empty ownRowKey is bound as null rather than as an empty string; a given key keeps the
    // replaced row out of the count.
    if (cache.ExecSQLScalar(sql, {key->AsString(), ownRowKey.isEmpty() ? QVariant() : QVariant(ownRowKey)}).toLongLong() > 0)
        return QStringLiteral("Ya hay otro registro con «%1» %2: escriba otro.").arg(caption(grid, keyField), key->AsString());
    return QString();
}
