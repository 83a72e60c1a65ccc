/*
 * Builds a TDataModuleMain over a cfg.ini written in the fixture's app folder, and records the
 * texts the module shows instead of displaying them. signIn logs in, then waits for
 * synchronisation, which counts as done when FDSQLiteBackup's Tag is 1. count and setLocalReport
 * work directly on the module's local connection.
 */
#include "DataModuleFixture.h"

#include "IniFile.h"
#include "TFDConnection.h"
#include "TFDSQLiteBackup.h"

#include <QDir>
#include <QSignalSpy>

DataModuleFixture::DataModuleFixture(const QString &dataDir, const QString &templatePass)
{
    IniFile cfg(m_appDir.path() + QStringLiteral("/cfg.ini"));
    // The data path is made absolute and given a trailing slash.
    cfg.WriteString(QStringLiteral("Directory"), QStringLiteral("Path"), QDir(dataDir).absolutePath() + QLatin1Char('/'));
    if (!templatePass.isEmpty())
        cfg.WriteString(QStringLiteral("Server"), QStringLiteral("TemplatePass"), templatePass);
    // The file is written before the module is constructed with this folder.
    cfg.UpdateFile();
    m_module = std::make_unique<TDataModuleMain>(nullptr, m_appDir.path());
    m_module->setMessageHandler([this](const QString &text, TDataModuleMain::MessageKind) {
        m_messages << text;
        // Every message is recorded and answered with 1.
        return 1;
    });
}

bool DataModuleFixture::signIn(const QString &user, const QString &pass, const QString &lastUser)
{
    if (!m_module->Login(user, pass, lastUser))
        return false;
    return waitForSynchronisation();
}

bool DataModuleFixture::waitForSynchronisation()
{
    if (m_module->FDSQLiteBackup->Tag() == 1)
        return true;
    QSignalSpy finished(m_module.get(), &TDataModuleMain::synchronisationFinished);
    // Waits up to 120 s for the signal, then checks Tag again.
    return finished.wait(120000) && m_module->FDSQLiteBackup->Tag() == 1;
}

qlonglong DataModuleFixture::count(const QString &sql) const
{
    return m_module->FDConnectionLocal->ExecSQLScalar(sql).toLongLong();
}

void DataModuleFixture::setLocalReport(const QString &name, const QString &text) const
{
    TFDConnection *db = m_module->FDConnectionLocal;
    db->ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS INFORMES(PartitionKey NVARCHAR(255), RowKey NVARCHAR(255), "
                               "Timestamp DATETIME, Nombre NVARCHAR(255), Idioma NVARCHAR(255), Informe MEMO, "
                               "PRIMARY KEY(RowKey))"));
    // RowKey is the primary key and is set to the name, so removing the old row first lets the
    // insert replace an existing report.
    db->ExecSQL(QStringLiteral("DELETE FROM INFORMES WHERE Nombre = ?"), {name});
    db->ExecSQL(QStringLiteral("INSERT INTO INFORMES(PartitionKey, RowKey, Nombre, Idioma, Informe) VALUES ('p', ?, ?, '', ?)"),
                {name, name, text});
}
