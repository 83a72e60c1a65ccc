/*
 * Tests that quitting the main window or signing in again closes open list windows first, and that
 * a list whose record window holds a typed row blocks both. OpenList signs a user in, copies a
 * configuration partition into the data module, builds the main window with an in-memory
 * credential store and inserts the test list as its first tab. leave then either closes the main
 * window or answers the settings dialog and the login dialog through ModalSteps. Each test then
 * checks the tab count, whether the QPointer to the list went null, the data module's messages and
 * the cache file.
 */
#include "DataModuleWidgets.h"
#include "ListWindowTestHelpers.h"
#include "LocalCloudStore.h"
#include "Main.h"
#include "MemoryCredentialStore.h"
#include "ModalSteps.h"
#include "RecordActions.h"
#include "TButton.h"
#include "TQDBFormListPrueba.h"
#include "TQDBFormPrueba.h"
#include "TQScript.h"
#include "TStringList.h"
#include "TTabControl.h"
#include "TFDConnection.h"
#include "TTabItem.h"
#include "TwwEdit.h"
#include "UnitFormConfiguracion.h"
#include "UnitFormHTML.h"
#include "UnitFormLogin.h"
#include "WindowClasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {
// A signed-in user's main window with the accounts list open in a tab.
struct OpenList {
    OpenList() : user(true)
    {
        // When sign-in fails, form and list stay empty; every test checks signedIn() first, so
        // none dereferences them.
        if (!user.signedIn())
            return;
        user.module()->CopyDataFromPartitions(QStringLiteral("CONFIGURACION"), QStringLiteral("tulp"), user.user());
        form = std::make_unique<TMainForm>(std::make_unique<MemoryCredentialStore>());
        form->InsertFrame(QStringLiteral("TQDBFormListPrueba"));
        // list is a QPointer, so it turns null once the list window is destroyed, which is how the
        // tests see that it closed.
        list = qobject_cast<TQDBFormListPrueba *>(tab()->TagObject.data());
    }
    // Only valid while at least one tab is open; index 0 is the list that the constructor
    // inserted.
    TTabItem *tab() const { return qobject_cast<TTabItem *>(form->TabControlContainer->widget(0)); }
    // Only valid once the list has opened its record window; pFormEdit is null before that.
    TQDBFormPrueba *record() const { return static_cast<TQDBFormPrueba *>(list->pFormEdit.data()); }
    // Quits, or signs in again with "Borrar datos en caché"; true when the main window went on to it.
    bool leave(bool quit)
    {
        // close() returns false when the main window refuses to close, which is the blocked case.
        if (quit)
            return form->close();
        bool signInShown = false;
        // The first step expects the settings dialog and the second the login dialog; with a typed
        // row the login never shows, so signInShown stays false.
        ModalSteps answers({[](QWidget *modal) {
                                auto *settings = qobject_cast<TFormConfiguracion *>(modal);
                                // A failing QVERIFY here only returns from the lambda, but the
                                // failure is still recorded against the running test.
                                QVERIFY(settings);
                                settings->CheckBoxDeleteCache->setChecked(true);
                                settings->ButtonAceptar->click();
                            },
                            [&](QWidget *modal) {
                                auto *login = qobject_cast<TFormLogin *>(modal);
                                QVERIFY(login);
                                signInShown = true;
                                // The lists of the old cache are gone before anyone signs in.
                                QCOMPARE(form->TabControlContainer->count(), 0);
                                QVERIFY(list.isNull());
                                login->EditUser->setText(user.user());
                                login->EditPass->setText(QStringLiteral("pw"));
                                login->ButtonLogon->click();
                            }});
        // signInShown is read as soon as this returns, so both dialogs must already have been
        // answered inside this call.
        form->ActionEmpresasExecute();
        return signInShown;
    }

    // Declared before form, so the user is built first and destroyed last, after the main window
    // and its lists are gone.
    SignedInUser user;
    std::unique_ptr<TMainForm> form;
    QPointer<TQDBFormListPrueba> list;
};
}

// Quitting and signing in again while list and record windows are open.
class TestMainFormClose : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Registers the data-module widgets, switches QStandardPaths to its test folders and fails
        // early when no local cloud store is set up, before any window is built.
        DataModuleWidgets::Register();
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        RegisterWindowClasses();
        TQDBFormList::RegisterClass<TQDBFormListPrueba>();
    }

    // The lists close through their own close path first: one whose record window holds a typed row
    // refuses, and so the quit or the new sign-in does not happen and the row stays to be saved.
    void openWindowsCloseFirst_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::addColumn<bool>("editing");
        // Both ways of leaving are tried, each with and without a typed row, to show the same
        // close path guards both.
        QTest::newRow("quit") << true << false;
        QTest::newRow("quit with a typed row") << true << true;
        QTest::newRow("sign in again") << false << false;
        QTest::newRow("sign in again with a typed row") << false << true;
    }
    void openWindowsCloseFirst()
    {
        QFETCH(bool, quit);
        QFETCH(bool, editing);
        OpenList open;
        QVERIFY(open.user.signedIn());
        QVERIFY(open.list);
        if (editing) {
            QTRY_VERIFY(open.list->bEnabledActions);
            // start waits for the list's actions to be enabled first; otherwise the record window
            // could not open.
            QVERIFY(RecordActions::start(open.list, open.list->DataSetEdit1));
            RecordActions::typeInto(open.record()->wwEditDescripcion, QStringLiteral("Escrito"));
        }
        // The path is taken before leaving, while the data module still points at this user's
        // cache folder.
        const QString cache = open.user.module()->sPath + QStringLiteral("DB.db");

        // Only a typed row makes leaving fail, so the result is the opposite of editing.
        QCOMPARE(open.leave(quit), !editing);
        if (!editing) {
            QVERIFY(open.list.isNull());
            QCOMPARE(open.form->TabControlContainer->count(), 0);
            // Only the new sign-in synchronises, so there is nothing to wait for after quitting.
            if (!quit)
                QVERIFY(open.user.module().waitForSynchronisation());
            QVERIFY(open.user.module().messages().isEmpty());
            return;
        }
        QVERIFY(open.list);
        QCOMPARE(open.form->TabControlContainer->count(), 1);
        // Both ways of leaving report one message; its text is checked only for the sign-in case.
        QCOMPARE(open.user.module().messages().size(), 1);
        // The cache stays, and the user is told what to close for it to go.
        if (!quit)
            QCOMPARE(open.user.module().messages().first(),
                     QStringLiteral("Los datos en caché no se han borrado: hay un registro abierto en «%1». Pulse «Aceptar» o "
                                    "«Cancelar» en su ficha y vuelva a marcar «Borrar datos en caché» en la configuración.")
                         .arg(open.list->windowTitle()));
        QVERIFY(QFileInfo::exists(cache));
        QVERIFY(open.record()->isVisible());
        QCOMPARE(open.record()->wwEditDescripcion->text(), QStringLiteral("Escrito"));
        // Accepting the record saves the typed row; the cloud then holds exactly that account row,
        // and the main window can close.
        QVERIFY(RecordActions::press(open.list, open.record()->ButtonAceptar));
        QCOMPARE(open.user.cloudAccounts(), QStringList{"C1|Escrito"});
        QVERIFY(open.form->close());
        QVERIFY(open.list.isNull());
    }

    // Quitting while a list's script runs stops the run; the list and its tab go once it has unwound.
    void quitDuringScriptRun()
    {
        OpenList open;
        QVERIFY(open.user.signedIn());
        // Stores an endless loop as the script of the test list for this user, so any call to
        // Bucle never returns by itself.
        open.user.module()->FDConnectionLocal->ExecSQL(
            QStringLiteral("INSERT INTO SCRIPTS (PartitionKey, RowKey, Nombre, Script) VALUES (?, 'script', "
                           "'QDBFormListPrueba.tms', ?)"),
            {open.user.user(), QStringLiteral("function Bucle(s: String): String; begin while True do ; end;\n")});
        // Selecting the tab makes the list load its script; the wait below ends once qScript
        // exists.
        open.form->TabControlContainer->setCurrentIndex(0);
        QTRY_VERIFY(open.list->qScript);
        bool running = false;
        // quit starts true, so the check below fails unless the timer really ran close() and
        // close() refused.
        bool quit = true;
        // The timer can only fire while the event loop keeps running during the script, so it
        // samples IsRunning and attempts the quit mid-run.
        QTimer::singleShot(1500, open.form.get(), [&] {
            running = open.list->qScript->IsRunning();
            quit = open.form->close();
        });
        TStringList ScriptCallList(QStringList{QStringLiteral("Bucle"), QStringLiteral("x")});
        // The string list names the routine and its single argument.
        open.list->DataSourceMasterDataChange(&ScriptCallList, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(running, 10000);
        QVERIFY(!quit);
        // The list still closes once the stopped script unwinds, and the engine reports one
        // message about the stop.
        QTRY_VERIFY(open.list.isNull());
        QTRY_COMPARE(open.form->TabControlContainer->count(), 0);
        QCOMPARE(open.user.module().messages().size(), 1);
        QVERIFY(open.user.module().messages().constFirst().contains(QLatin1String("Script detenido")));
        QVERIFY(open.form->close());
    }
};

int main(int argc, char *argv[])
{
    // This attribute only takes effect when set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestMainFormClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainformclose.moc"
