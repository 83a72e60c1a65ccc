// Start-up: splash, data module, main window, then the event loop.
#include "DataModuleWidgets.h"
#include "FondaliaApplication.h"
#include "Main.h"
#include "TMessageBox.h"
#include "UnitDataModuleMain.h"
#include "UnitFormSplash.h"
#include "UserMessages.h"
#include "WindowClasses.h"

#include <QElapsedTimer>
#include <QWindow>

#include <exception>
#include <memory>

int main(int argc, char *argv[])
{
    // The browser engine of the HTML windows shares its graphics contexts with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    FondaliaApplication app(argc, argv);
    RegisterWindowClasses();
    DataModuleWidgets::Register();
    auto splash = std::make_unique<TFormSplash>();
    splash->show();
    // Let the window system map and paint the splash before the slow work begins.
    QElapsedTimer waited;
    waited.start();
    while (!splash->windowHandle()->isExposed() && waited.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    try {
        TDataModuleMain dataModule;
        dataModule.setMessageHandler(UserMessages::Show);
        TMainForm mainForm;
        splash.reset();
        mainForm.show();
        return app.exec();
    } catch (const std::exception &error) {
        splash.reset();
        TMessageBox::error(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
}
