// Start-up: splash, data module, main window, then the event loop.
#include "FondaliaApplication.h"
#include "Main.h"
#include "TMessageBox.h"
#include "UnitDataModuleMain.h"
#include "UnitFormSplash.h"
#include "WindowClasses.h"

#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#include <exception>
#include <memory>

namespace {
// Messages of the data module shown as message boxes on the main thread, whichever thread asks.
int showMessage(const QString &text, TDataModuleMain::MessageKind kind)
{
    const auto show = [&] {
        switch (kind) {
        case TDataModuleMain::mkConfirmYesNo:
            return TMessageBox::confirm(MainForm, text, false);
        case TDataModuleMain::mkConfirmYesNoCancel:
            return TMessageBox::confirm(MainForm, text, true);
        case TDataModuleMain::mkError:
            // Over the window the user is working in, which may stay on top of the main window.
            TMessageBox::error(QApplication::activeWindow() ? QApplication::activeWindow() : MainForm, text);
            return int(TMessageBox::mrOk);
        case TDataModuleMain::mkPlain:
            break;
        }
        return TMessageBox::information(MainForm, text);
    };
    if (QThread::currentThread() == qApp->thread())
        return show();
    int answer = TMessageBox::mrCancel;
    QMetaObject::invokeMethod(qApp, [&] { answer = show(); }, Qt::BlockingQueuedConnection);
    return answer;
}
}

int main(int argc, char *argv[])
{
    // The browser engine of the HTML windows shares its graphics contexts with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    FondaliaApplication app(argc, argv);
    RegisterWindowClasses();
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
        dataModule.setMessageHandler(showMessage);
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
