/*
 * Reads the desktop options from the Desktop section of cfg.ini. A copy beside the application
 * takes precedence over the one under module.sPath.
 */
#include "DesktopSettings.h"

#include "IniFile.h"
#include "UnitDataModuleMain.h"

#include <QFileInfo>

QString DesktopSettings::ConfigFile(const TDataModuleMain &module)
{
    const QString beside = module.appDir() + QStringLiteral("/cfg.ini");
    // No separator is added after sPath.
    return QFileInfo::exists(beside) ? beside : module.sPath + QStringLiteral("cfg.ini");
}

DesktopSettings::DesktopSettings(const TDataModuleMain &module)
{
    const IniFile cfg(ConfigFile(module));
    const QString section = QStringLiteral("Desktop");
    // Only Calculator has a non-empty default. The other keys read as empty when absent.
    m_calculator = cfg.ReadString(section, QStringLiteral("Calculator"), QStringLiteral("gnome-calculator"));
    m_searchUrl = cfg.ReadString(section, QStringLiteral("SearchURL"));
    m_supportUrl = cfg.ReadString(section, QStringLiteral("SupportURL"));
    m_makerMailbox = cfg.ReadString(section, QStringLiteral("MakerMailbox"));
    m_makerUrl = cfg.ReadString(section, QStringLiteral("MakerURL"));
}
