/*
 * Builds repeatable synthetic journal entries from an index. entry picks a counterparty, account,
 * date, detail and amount from i by modular arithmetic, and cloudRow turns one entry into a DIARIO
 * cloud row under a given partition. Apart from the UUID at the end of the row key, the same index
 * gives the same content on every run.
 */
#include "BenchJournal.h"

#include <QDate>
#include <QUuid>

namespace BenchJournal {
namespace {
struct Counterparty {
    const char *id;
    const char *name;
    const char *conceptId;
    const char *conceptName;
    const char *base;
};
// Eight counterparties, chosen by i % 8 in entry. Base "+" marks the one entry with a fixed
// income; every other counterparty is an expense.
const Counterparty Counterparties[] = {
    {"00001", "Supermercados del Barrio", "00002", "Supermercado", "-"},
    {"00002", "Panadería Peña", "00007", "Panadería", "-"},
    {"00003", "Farmacia Central", "00008", "Farmacia", "-"},
    {"00004", "Estación de Servicio La Ruta", "00006", "Gasolina", "-"},
    {"00005", "Librería Ñandú", "00009", "Libros y prensa", "-"},
    {"00006", "Frutería La Huerta", "00002", "Supermercado", "-"},
    {"00007", "Academia de Idiomas Norte", "00010", "Formación", "-"},
    {"00008", "Empresa Ejemplo, S.L.", "00001", "Nómina", "+"},
};
const char *const Accounts[] = {"Banco", "Tarjeta", "Caja"};
}

Entry entry(int i)
{
    const Counterparty &counterparty = Counterparties[i % 8];
    Entry entry;
    // Subtracting i from a 17-digit constant gives later indices smaller keys: i = 0 gives
    // 99999999999999999 and i = 1 gives 99999999999999998, so as strings the newest entries sort
    // first. With the hyphen and the 36-character UUID, the key is 54 characters long.
    QString key = QString::number(99999999999999999LL - i) + QLatin1Char('-')
                  + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    entry.rowKey = key;
    entry.id = QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0'));
    // Dates cycle every 9000 entries from 2000-01-01, so i = 9000 gets the same date as i = 0.
    entry.date = QDate(2000, 1, 1).addDays(i % 9000).toString(Qt::ISODate);
    entry.account = QString::fromLatin1(Accounts[i % 3]);
    entry.counterpartyId = QString::fromLatin1(counterparty.id);
    entry.counterparty = QString::fromUtf8(counterparty.name);
    entry.conceptId = QString::fromLatin1(counterparty.conceptId);
    entry.conceptBase = QString::fromLatin1(counterparty.base);
    entry.conceptName = QString::fromUtf8(counterparty.conceptName);
    entry.detail = QStringLiteral("Compra semanal %1").arg((i * 7919) % 1000);
    // Only the counterparty with base "+" (i % 8 == 7) gets 1850.0. All the others get -((i % 500)
    // + 0.25); for example, i = 3 gives -3.25.
    entry.amount = counterparty.base[0] == '+' ? 1850.0 : -((i % 500) + 0.25);
    entry.ticked = i % 2 == 0;
    return entry;
}

CloudRow cloudRow(const QString &partition, int i)
{
    const Entry e = entry(i);
    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), partition);
    row.setColumn(QStringLiteral("RowKey"), e.rowKey);
    row.setColumn(QStringLiteral("ID_DIARIO"), e.id);
    row.setColumn(QStringLiteral("Fecha"), e.date + QStringLiteral("T00:00:00.000Z"), QStringLiteral("Edm.DateTime"));
    row.setColumn(QStringLiteral("ID_CUENTAS"), e.account);
    row.setColumn(QStringLiteral("ID_REMITENTES"), e.counterpartyId);
    row.setColumn(QStringLiteral("REMITENTESNombre"), e.counterparty);
    row.setColumn(QStringLiteral("ID_CONCEPTOS"), e.conceptId);
    row.setColumn(QStringLiteral("ID_CONCEPTOS_BASE"), e.conceptBase);
    row.setColumn(QStringLiteral("CONCEPTOSConcepto"), e.conceptName);
    row.setColumn(QStringLiteral("CONCEPTOSDetalle"), e.detail);
    // Amounts are written with two decimals as Edm.Double, so -3.25 is sent as "-3.25".
    row.setColumn(QStringLiteral("Importe"), QString::number(e.amount, 'f', 2), QStringLiteral("Edm.Double"));
    row.setColumn(QStringLiteral("Punteado"), e.ticked ? QStringLiteral("true") : QStringLiteral("false"),
                  QStringLiteral("Edm.Boolean"));
    return row;
}
}
