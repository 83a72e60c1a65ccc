/*
 * Gathers, under one mutex, the tables that a synchronisation left unfinished and the cloud values
 * it could not read. It turns them into Spanish texts for the user. Every method takes the lock,
 * so pulls on several threads can add at once.
 */
#include "SyncReport.h"

#include <QMutexLocker>
#include <QStringList>

namespace {
const int ListedRowsPerTable = 10;
}

void SyncReport::addIncomplete(const QString &table, const QString &reason)
{
    QMutexLocker locker(&m_mutex);
    m_incomplete.append({table, reason});
}

void SyncReport::addUnreadable(const QString &table, const QList<UnreadableValue> &values)
{
    // An empty list is skipped, so a table never appears in the message without values.
    if (values.isEmpty())
        return;
    QMutexLocker locker(&m_mutex);
    m_unreadable[table] += values;
}

bool SyncReport::isComplete() const
{
    QMutexLocker locker(&m_mutex);
    return m_incomplete.isEmpty();
}

QString SyncReport::incompleteMessage() const
{
    QMutexLocker locker(&m_mutex);
    if (m_incomplete.isEmpty())
        return QString();
    QStringList lines{QStringLiteral("La sincronización no se ha completado. Faltan datos de estas tablas:")};
    for (const auto &[table, reason] : m_incomplete)
        lines << table + QStringLiteral(": ") + reason;
    lines << QStringLiteral("Los datos recibidos se conservan; el resto se traerá en la próxima sincronización.");
    return lines.join(QLatin1Char('\n'));
}

QString SyncReport::unreadableMessage() const
{
    QMutexLocker locker(&m_mutex);
    if (m_unreadable.isEmpty())
        return QString();
    QStringList lines{
        QStringLiteral("Algunos valores recibidos de la nube no se han podido leer y se han guardado vacíos:")};
    // Tables come out in the QMap's key order.
    for (auto table = m_unreadable.cbegin(); table != m_unreadable.cend(); ++table) {
        // One line per row, its columns together, in the order received.
        QList<QPair<QString, QStringList>> rows;
        for (const UnreadableValue &value : table.value()) {
            // Only consecutive values with the same row key merge. Example: K1/a, K1/b, K2/c give
            // "T, fila K1: a, b" and "T, fila K2: c".
            if (rows.isEmpty() || rows.last().first != value.rowKey)
                rows.append({value.rowKey, {}});
            rows.last().second << value.column;
        }
        for (int i = 0; i < rows.size() && i < ListedRowsPerTable; ++i) {
            const auto &[rowKey, columns] = rows.at(i);
            lines << QStringLiteral("%1, fila %2: %3").arg(table.key(), rowKey, columns.join(QStringLiteral(", ")));
        }
        // Example: 13 rows give 10 row lines and "T: 3 filas más".
        if (rows.size() > ListedRowsPerTable)
            lines << QStringLiteral("%1: %2 filas más").arg(table.key()).arg(rows.size() - ListedRowsPerTable);
    }
    return lines.join(QLatin1Char('\n'));
}

void SyncReport::clear()
{
    QMutexLocker locker(&m_mutex);
    m_incomplete.clear();
    m_unreadable.clear();
}
