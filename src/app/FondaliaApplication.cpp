#include "FondaliaApplication.h"

#include "TMessageBox.h"

#include <exception>

FondaliaApplication::FondaliaApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Fondalia"));
    setApplicationName(QStringLiteral("Fondalia"));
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
