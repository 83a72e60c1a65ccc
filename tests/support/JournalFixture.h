#pragma once

#include <QList>
#include <QString>

class TFDConnection;

// An entry of the current year: day, concept, counterparty and amount (negative for expenses).
struct JournalEntry {
    int month;
    int day;
    const char *conceptName;
    const char *counterparty;
    double amount;
};

// Journal entries written straight into a local cache, for tests and screenshots.
class JournalFixture {
public:
    // Adds the entries to DIARIO (every second one ticked), each counterparty once to REMITENTES, and
    // the account "C1" ("Cuenta corriente") to CUENTAS.
    static void add(TFDConnection *db, const QString &partition, const QList<JournalEntry> &entries);
};
