#pragma once

#include "CloudRow.h"

#include <QString>

// The journal entries the benches load: texts of everyday length and row keys of the program's form
// (54 characters, the newest first), so that memory and transfer figures stand for a real journal.
namespace BenchJournal {
struct Entry {
    QString rowKey;
    QString id;
    QString date;   // yyyy-mm-dd
    QString account;
    QString counterpartyId;
    QString counterparty;
    QString conceptId;
    QString conceptBase;
    QString conceptName;
    QString detail;
    double amount = 0;
    bool ticked = false;
};

Entry entry(int i);
// The entry as a cloud row of table "DIARIO" in partition.
CloudRow cloudRow(const QString &partition, int i);
}
