#include "FondaliaApplication.h"

#include "QtTranslations.h"
#include "ScriptMessagesSpanish.h"
#include "TMessageBox.h"

#include <QLocale>

#include <exception>

FondaliaApplication::FondaliaApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Fondalia"));
    setApplicationName(QStringLiteral("Fondalia"));
    // The program speaks Spanish whatever the desktop's language, Qt's own dialogs and menus and the script
    // engine's messages included.
    QtTranslations::install(QLocale(QLocale::Spanish, QLocale::Spain));
    installTranslator(new ScriptMessagesSpanish(this));
}

bool FondaliaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        TMessageBox::error(activeWindow(), QString::fromUtf8(error.what()));
    }
    return false;
}
