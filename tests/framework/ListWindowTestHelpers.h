#pragma once

#include "DataModuleFixture.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TQDBFormListPrueba;

// A user of the local cloud store signed in on a data module of its own, whose data folder lives as long
// as the fixture; optionally with one account row "C1" / "Antes" in the cloud before signing in.
class SignedInUser {
public:
    explicit SignedInUser(bool withAccount);
    ~SignedInUser();

    bool signedIn() const { return m_signedIn; }
    DataModuleFixture &module() { return *m_module; }
    QString user() const { return m_user; }
    QString dataDir() const { return m_data.path(); }

    // A list window over the accounts, its record window made by it.
    TQDBFormListPrueba *openList();
    // "ID_CUENTAS|Descripcion" of the live accounts: in the cloud, in the cache, in the list's grid.
    QStringList cloudAccounts() const;
    QStringList cachedAccounts() const;
    static QStringList gridAccounts(TQDBFormListPrueba *list);

private:
    QTemporaryDir m_data;
    QString m_user;
    std::unique_ptr<DataModuleFixture> m_module;
    bool m_signedIn = false;
};
