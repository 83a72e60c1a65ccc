#pragma once

#include <QString>

class TDataModuleMain;

// The "cfg.ini" that the application windows read and write, and its deployment settings of section "Desktop".
class DesktopSettings {
public:
    // The "cfg.ini" beside the executable (the data module's folder) when it exists, else the data folder's.
    static QString ConfigFile(const TDataModuleMain &module);

    explicit DesktopSettings(const TDataModuleMain &module);

    // Calculator program (key "Calculator", default "gnome-calculator").
    QString Calculator() const { return m_calculator; }
    // Public web search page (key "SearchURL"); empty when not deployed.
    QString SearchURL() const { return m_searchUrl; }
    // Maker's remote-support page (key "SupportURL"); empty when not deployed.
    QString SupportURL() const { return m_supportUrl; }
    // Maker's mailbox that receives a copy of the sign-in window's mails (key "MakerMailbox"); empty for none.
    QString MakerMailbox() const { return m_makerMailbox; }
    // Maker's web page, shown in the about window (key "MakerURL"); empty when not deployed.
    QString MakerURL() const { return m_makerUrl; }

private:
    QString m_calculator;
    QString m_searchUrl;
    QString m_supportUrl;
    QString m_makerMailbox;
    QString m_makerUrl;
};
