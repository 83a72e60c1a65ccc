/*
 * Builds the window side for a data module and registers that builder, and opens files or
 * addresses with the desktop's handler.
 */
#include "DataModuleWidgets.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

DataModuleWidgets::DataModuleWidgets(TDataModuleMain &module) : m_module(module)
{
    createImageLists();
    installIdleHook();
}

void DataModuleWidgets::Register()
{
    DataModuleUi::Register([](TDataModuleMain &module) { return std::make_unique<DataModuleWidgets>(module); },
                           &DataModuleWidgets::ScreenScale);
}

bool DataModuleWidgets::OpenShellFile(const QString &filename)
{
    // An existing path opens as a local file by its absolute path; any other text goes through
    // QUrl's user-input reading, so a web address also works.
    const QUrl url = QFileInfo::exists(filename) ? QUrl::fromLocalFile(QFileInfo(filename).absoluteFilePath())
                                                 : QUrl::fromUserInput(filename);
    return QDesktopServices::openUrl(url);
}

QObject *DataModuleWidgets::ActiveForm() const
{
    return QApplication::activeWindow();
}
