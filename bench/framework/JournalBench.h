#pragma once

#include "DataModuleFixture.h"
#include "UnitFrameList.h"

#include <QTemporaryDir>

#include <memory>

class TFDConnection;

// 100,000 journal rows in the cache of a newly signed-in user, and the journal list as the entity window
// configures it.
namespace JournalBench {
constexpr int Rows = 100000;
extern const QString Select;

class TQDBFormListDiario : public TQDBFormList {
public:
    using TQDBFormList::TQDBFormList;
    void FormCreate(QObject *Sender) override;
};

// The floor of reading rows: steps through the statement with the sqlite3 C API, its "?" parameters bound
// to texts, copying every value into memory; answers the number of rows.
size_t readAll(TFDConnection *connection, const QString &sql, const QStringList &texts = {});

// Signs a new user in and fills the journal (the table dataset reloaded as after a synchronisation);
// null, with the reason printed, when the local store is not configured or the sign-in failed.
std::unique_ptr<DataModuleFixture> prepare(QTemporaryDir &data);
}
