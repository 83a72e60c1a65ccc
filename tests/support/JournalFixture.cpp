/*
 * Writes a list of journal entries into a local cache for one partition: one shared account "C1",
 * one REMITENTES row per distinct counterparty, and one DIARIO row per entry, all dated in the
 * current year.
 */
#include "JournalFixture.h"

#include "TFDConnection.h"

#include <QDate>
#include <QStringList>

void JournalFixture::add(TFDConnection *db, const QString &partition, const QList<JournalEntry> &entries)
{
    // Read once before the loop, so every entry of one call falls in the same year.
    const int year = QDate::currentDate().year();
    db->ExecSQL(QStringLiteral("INSERT OR IGNORE INTO CUENTAS(PartitionKey, RowKey, ID_CUENTAS, Descripcion) VALUES (?, 'C1', 'C1', 'Cuenta corriente')"),
                {partition});
    QStringList counterparties;
    for (int n = 1; n <= entries.size(); ++n) {
        const JournalEntry &entry = entries.at(n - 1);
        const QString counterparty = QString::fromUtf8(entry.counterparty);
        if (!counterparties.contains(counterparty))
            counterparties << counterparty;
        // Ids follow the order of first appearance: counterparties A, B, A give R1, R2, R1, so
        // each DIARIO row names the same id as its REMITENTES row.
        const QString counterpartyId = QStringLiteral("R%1").arg(counterparties.indexOf(counterparty) + 1);
        db->ExecSQL(QStringLiteral("INSERT OR IGNORE INTO REMITENTES(PartitionKey, RowKey, ID_REMITENTES, Nombre) VALUES (?, ?, ?, ?)"),
                    {partition, counterpartyId, counterpartyId, counterparty});
        // Entry n gets RowKey "jn" and ID_DIARIO n padded to four digits (3 gives "0003"); only
        // even n are ticked.
        db->ExecSQL(QStringLiteral("INSERT INTO DIARIO(PartitionKey, RowKey, ID_DIARIO, Fecha, ID_CUENTAS, ID_REMITENTES, REMITENTESNombre,"
                                   " CONCEPTOSConcepto, Importe, Punteado) VALUES (?, ?, ?, ?, 'C1', ?, ?, ?, ?, ?)"),
                    {partition, QStringLiteral("j%1").arg(n), QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')),
                     QDate(year, entry.month, entry.day), counterpartyId, counterparty, QString::fromUtf8(entry.conceptName),
                     entry.amount, n % 2 == 0});
    }
}
