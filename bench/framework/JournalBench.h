#pragma once

#include "DataModuleFixture.h"

#include <QTemporaryDir>

#include <memory>

class TFDConnection;

// Journal rows in the cache of a newly signed-in user, for the journal list (TQDBFormListDiario).
namespace JournalBench {
// The journal list's master query.
extern const QString Select;

// The floor of reading rows: steps through the statement with the sqlite3 C API, its "?" parameters bound
// to texts, and reads every column of every row where SQLite keeps it (no copy); answers the number of rows.
size_t scan(TFDConnection *connection, const QString &sql, const QStringList &texts = {});

// Signs a new user in; null, with the reason printed, when the local store is not configured or the
// sign-in failed.
std::unique_ptr<DataModuleFixture> signIn(QTemporaryDir &data);
// Fills the journal with rows entries straight into the cache, as a synchronisation would have left them.
void fill(DataModuleFixture &module, int rows);
// Both.
std::unique_ptr<DataModuleFixture> prepare(QTemporaryDir &data, int rows);
}
