#pragma once

#include "UnitDataModuleMain.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A data module whose "cfg.ini" points its data folder at dataDir, talking to the local cloud store.
// Messages it shows are collected instead of shown.
class DataModuleFixture {
public:
    explicit DataModuleFixture(const QString &dataDir, const QString &templatePass = QString());

    TDataModuleMain *module() const { return m_module.get(); }
    TDataModuleMain *operator->() const { return m_module.get(); }
    const QStringList &messages() const { return m_messages; }
    // Signs in and waits until the background synchronisation has handed back; false when refused.
    bool signIn(const QString &user, const QString &pass, const QString &lastUser = QString());
    // Waits for the hand-back of a synchronisation already running.
    bool waitForSynchronisation();
    qlonglong count(const QString &sql) const;
    // A row of the local table "INFORMES" (made when missing) by its name: a report's parameter row ("N.txt")
    // or template ("N.html"); a row of that name is replaced.
    void setLocalReport(const QString &name, const QString &text) const;
    // Destroys the module as the application does when it quits, whatever runs in the background.
    void destroyModule() { m_module.reset(); }

private:
    QTemporaryDir m_appDir;
    QStringList m_messages;
    std::unique_ptr<TDataModuleMain> m_module;
};
