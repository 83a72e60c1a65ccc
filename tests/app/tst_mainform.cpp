/*
 * Exercises the main window: sign-in with the periodic action update, the synchronisation label
 * and animation, one tab per list class, closing tabs by clicking near a tab's left end, the mail
 * and suggestion windows, and windows opened by actions. Each test builds a MainFixture, which
 * owns a temporary data folder, a data module fixture on that folder and an unshown main window
 * with an in-memory credential store. initTestCase must run first: it enables test-mode standard
 * paths, requires configured local cloud settings, prepares the template and registers three list
 * window classes plus the other window classes.
 */
#include "CloudTestEnvironment.h"
#include "DataModuleWidgets.h"
#include "LocalCloudStore.h"
#include "DataModuleFixture.h"
#include "Main.h"
#include "MainWindowSignIn.h"
#include "MemoryCredentialStore.h"
#include "TAniIndicator.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDSQLiteBackup.h"
#include "TFDTable.h"
#include "TFormRegistry.h"
#include "TTabControl.h"
#include "TTabItem.h"
#include "TestListWindow.h"
#include "UnitFormHTML.h"
#include "WindowClasses.h"
#include "UnitFormLogin.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Registered in initTestCase; openTabs takes the first n names, so n can be at most three.
const QStringList ListClasses = {QStringLiteral("TestListA"), QStringLiteral("TestListB"), QStringLiteral("TestListC")};

// A data module of its own and a main window on it (not shown, so no sign-in starts by itself).
struct MainFixture {
    // Members initialise in declaration order, so the temporary folder exists before the module is
    // built on its path.
    MainFixture() : module(data.path()), form(std::make_unique<TMainForm>(std::make_unique<MemoryCredentialStore>())) {}
    ~MainFixture()
    {
        // The window goes first; synchronisation is then awaited only if a sign-in set a user
        // name.
        form.reset();
        if (!module->sWLUser.isEmpty())
            module.waitForSynchronisation();
    }

    TTabControl *tabs() const { return form->TabControlContainer; }
    TTabItem *tab(int index) const { return qobject_cast<TTabItem *>(tabs()->widget(index)); }
    // The tab control keeps the pending-removal flag in its "Tag" property: 1 while a clicked tab
    // waits to be removed, 0 otherwise.
    int pendingRemoval() const { return tabs()->property("Tag").toInt(); }
    void openTabs(int n)
    {
        for (int i = 0; i < n; ++i)
            form->InsertFrame(ListClasses.at(i));
    }
    // A mouse click on tab `index`, x pixels from its left end.
    void clickTab(int index, int x)
    {
        QTabBar *bar = tabs()->tabBar();
        const QRect rect = bar->tabRect(index);
        // Clicks at the tab's vertical centre; in the close tests x of 5 closes the tab and x of
        // 20 does not.
        QTest::mouseClick(bar, Qt::LeftButton, {}, rect.topLeft() + QPoint(x, rect.height() / 2));
    }
    // True once the periodic update of the actions has run again.
    bool updatePassRan() const
    {
        // The spy is created inside this call, so only timeouts from now on count; gives up after
        // 10 seconds.
        QSignalSpy passes(form->findChild<QTimer *>(QStringLiteral("TimerActionUpdate")), &QTimer::timeout);
        return QTest::qWaitFor([&passes] { return !passes.isEmpty(); }, 10000);
    }
    // Shows the main window and signs in through its sign-in window.
    void signIn(const QString &user, const QString &pass) { QVERIFY(MainWindowSignIn::signIn(*form, user, pass)); }

    QTemporaryDir data;
    DataModuleFixture module;
    std::unique_ptr<TMainForm> form;
};
}

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        QStandardPaths::setTestModeEnabled(true);
        // Failing here aborts the whole run, with notConfigured as the message.
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        CloudTestEnvironment::ensureTemplate();
        for (const QString &name : ListClasses) {
            // Each factory captures its name by value, so every window is titled "Lista " plus its
            // class name, which tabOpensOncePerClass reads back as the tab text.
            TFormRegistry::RegisterClass(name, [name](QWidget *) -> QWidget * {
                auto *window = new TestListWindow;
                window->setWindowTitle(QStringLiteral("Lista ") + name);
                return window;
            });
        }
        RegisterWindowClasses();
    }

    void signInSequence_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("settingsEnabled");
        // The template account is used as is; only other accounts are created through addUser.
        QTest::newRow("read-only template account") << "tulp" << "tulp" << false;
        // A unique name keeps repeated runs from colliding with an account left by an earlier run.
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("main")) + QStringLiteral("@correo.es");
        QTest::newRow("own account") << user << "clave" << true;
    }
    void signInSequence()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(bool, settingsEnabled);
        if (user != QLatin1String("tulp"))
            CloudTestEnvironment::addUser(user, pass);
        MainFixture fixture;
        TMainForm *form = fixture.form.get();
        QCOMPARE(form->windowTitle(), QStringLiteral("Fondalia"));
        // Its designed size, as far as the screen has room for it.
        QCOMPARE(form->size(), QSize(964, 581).boundedTo(form->screen()->availableGeometry().size()));

        // The update pass runs before the sign-in and keeps the ribbon disabled.
        QVERIFY(fixture.updatePassRan());
        QVERIFY(!form->TabControlRibbon->isEnabled());
        QVERIFY(!form->ActionEmpresas->isEnabled());

        fixture.signIn(user, pass);
        QVERIFY(form->TabControlRibbon->isEnabled());
        // While the synchronisation display runs, the update pass is suspended.
        QVERIFY(fixture.updatePassRan());
        // TimerLogin drives the synchronisation display and stays active until synchronisation
        // ends, allowed up to 120 seconds below.
        QVERIFY(form->TimerLogin->isActive());
        QVERIFY(!form->ActionEmpresas->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(!form->TimerLogin->isActive(), 120000);
        // A backup Tag of 1 is the state synchronisationDisplay calls "snapshot uploaded".
        QCOMPARE(fixture.module->FDSQLiteBackup->Tag(), 1);
        QVERIFY(form->LabelSync->isHidden());
        QVERIFY(form->AniIndicator->isHidden());
        QVERIFY(!form->AniIndicator->isEnabled());
        // Retried because a later update pass sets it; for the template account it stays disabled.
        QTRY_COMPARE(form->ActionEmpresas->isEnabled(), settingsEnabled);
        QVERIFY(form->TabControlRibbon->isEnabled());
        QVERIFY(form->ImagenFondo->isVisible());
    }

    void synchronisationDisplay_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("shown");
        // Backup Tag 0 keeps the label and animation shown and the timer running; Tag 1 hides them
        // and stops the timer.
        QTest::newRow("synchronising") << 0 << true;
        QTest::newRow("snapshot uploaded") << 1 << false;
    }
    void synchronisationDisplay()
    {
        QFETCH(int, signal);
        QFETCH(bool, shown);
        MainFixture fixture;
        TMainForm *form = fixture.form.get();
        fixture.module->FDSQLiteBackup->setTag(signal);
        fixture.module->setTableSync(QStringLiteral("DIARIO"));
        fixture.module->setRowsSync(1234);
        // The timer is started so the tick has something to stop; calling the slot directly runs
        // one tick without waiting.
        form->TimerLogin->start();
        form->TimerLoginTimer();
        QCOMPARE(form->LabelSync->isHidden(), !shown);
        QCOMPARE(form->AniIndicator->isHidden(), !shown);
        QCOMPARE(form->AniIndicator->isEnabled(), shown);
        QCOMPARE(form->TimerLogin->isActive(), shown);
        if (shown)
            QCOMPARE(form->LabelSync->text(), QStringLiteral("Sincronizando... DIARIO (1234)"));
    }

    void tabOpensOncePerClass()
    {
        MainFixture fixture;
        TMainForm *form = fixture.form.get();
        const int windowsBefore = TestListWindow::alive;
        // InsertFrame is expected to clear this flag.
        fixture.module->bLoading = true;
        form->InsertFrame(QStringLiteral("TestListA"));
        QVERIFY(!fixture.module->bLoading);
        form->InsertFrame(QStringLiteral("TestListB"));
        TTabItem *first = fixture.tab(0);
        TTabItem *second = fixture.tab(1);
        // The update pass enables the actions of the list in the active tab only.
        QTRY_VERIFY(second->TagObject->property("bEnabledActions").toBool());
        QVERIFY(!first->TagObject->property("bEnabledActions").toBool());

        // Asking for TestListA again switches to its existing tab, so only two list windows were
        // ever created.
        form->InsertFrame(QStringLiteral("TestListA"));
        QCOMPARE(fixture.tabs()->count(), 2);
        QCOMPARE(TestListWindow::alive - windowsBefore, 2);
        QCOMPARE(fixture.tabs()->currentIndex(), 0);
        QVERIFY(!second->TagObject->property("bEnabledActions").toBool());
        QTRY_VERIFY(first->TagObject->property("bEnabledActions").toBool());

        QCOMPARE(first->HelpKeyword, QStringLiteral("TestListA"));
        QCOMPARE(fixture.tabs()->tabText(0), QStringLiteral("Lista TestListA"));
        QCOMPARE(first->findChild<QWidget *>(QStringLiteral("PanelContainer"))->parentWidget(), first);
        QVERIFY(!(first->TagObject->windowFlags() & Qt::WindowStaysOnTopHint));
        // Image index 1 marks the current tab and -1 the others.
        QCOMPARE(fixture.tabs()->TabImageIndex(0), 1);
        QCOMPARE(fixture.tabs()->TabImageIndex(1), -1);
        QVERIFY(form->ImagenFondo->isHidden());
    }

    void closingTabSelectsPrevious_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("selected");
        // Columns: tabs opened, tab clicked, click x, tabs left, expected current index. In
        // "middle", tab 1 of three is closed and tab 0 becomes current; in "only tab" none remain
        // and the current index is -1.
        QTest::newRow("last of three") << 3 << 2 << 5 << 2 << 1;
        QTest::newRow("middle") << 3 << 1 << 5 << 2 << 0;
        QTest::newRow("first") << 3 << 0 << 5 << 2 << 0;
        QTest::newRow("only tab") << 1 << 0 << 5 << 0 << -1;
        QTest::newRow("right of the close area") << 3 << 1 << 20 << 3 << 1;
    }
    void closingTabSelectsPrevious()
    {
        QFETCH(int, open);
        QFETCH(int, clicked);
        QFETCH(int, x);
        QFETCH(int, remaining);
        QFETCH(int, selected);
        MainFixture fixture;
        fixture.openTabs(open);
        // Turns null once the window is deleted, showing whether the closed tab's window went with
        // it.
        QPointer<QWidget> window = fixture.tab(clicked)->TagObject;
        fixture.clickTab(clicked, x);
        const bool closes = remaining < open;
        // Removal is deferred: the flag is set but the tab count is unchanged right after the
        // click.
        QCOMPARE(fixture.pendingRemoval(), closes ? 1 : 0);
        QCOMPARE(fixture.tabs()->count(), open);   // the tab goes 50 ms later

        QTRY_COMPARE(fixture.tabs()->count(), remaining);
        // The removal timer has to be stopped again once the tab is gone.
        QVERIFY(!fixture.form->TimerTabItemDelete->isActive());
        QCOMPARE(fixture.tabs()->count(), remaining);
        QCOMPARE(fixture.pendingRemoval(), 0);
        QCOMPARE(fixture.tabs()->currentIndex(), selected);
        if (selected >= 0)
            QCOMPARE(fixture.tabs()->TabImageIndex(selected), 1);
        QCOMPARE(window.isNull(), closes);
        QTRY_COMPARE(fixture.form->ImagenFondo->isHidden(), remaining > 0);
    }

    void mailActions_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("subject");   // of the suggestion mail
        // The subject joins name, address and a fixed suffix with " - "; the last two rows show a
        // missing address, and then a blank name as well, being left out.
        const QString full = QStringLiteral("Ana Pérez - ana@correo.es - Fondalia Cloud 2020 vol 1");
        QTest::newRow("no list open") << "" << "" << "Ana Pérez" << "ana@correo.es" << full;
        QTest::newRow("list with an Email field") << "SELECT 'ana@example.com' AS Email" << "ana@example.com"
                                                  << "Ana Pérez" << "ana@correo.es" << full;
        QTest::newRow("list without an Email field") << "SELECT 'Ana' AS Nombre" << "" << "Ana Pérez" << "ana@correo.es" << full;
        QTest::newRow("settings without an address") << "" << "" << "Cuenta de plantilla" << ""
                                                     << "Cuenta de plantilla - Fondalia Cloud 2020 vol 1";
        QTest::newRow("settings without name or address") << "" << "" << " " << "" << "Fondalia Cloud 2020 vol 1";
    }
    void mailActions()
    {
        QFETCH(QString, list);
        QFETCH(QString, recipient);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, subject);
        MainFixture fixture;
        TDataModuleMain *module = fixture.module.module();
        // The configuration table lives on the local connection, with one row whose name and
        // address come from the data row.
        module->FDConnectionLocal->ExecSQL(QStringLiteral(
            "CREATE TABLE CONFIGURACION(RowKey NVARCHAR(255) PRIMARY KEY, Nombre NVARCHAR(255), Email NVARCHAR(255), "
            "EmailAsunto NVARCHAR(255), EmailCuerpo NVARCHAR(255), SMTPEmailCC NVARCHAR(255), SMTPEmailBCC NVARCHAR(255), "
            "SMTPConfirmacion BIT, SMTPPrioridadAlta BIT)"));
        module->FDConnectionLocal->ExecSQL(
            QStringLiteral("INSERT INTO CONFIGURACION VALUES ('1', ?, ?, 'Saludos', 'Un abrazo', '', '', 0, 0)"), {name, email});
        module->Configuracion->setTableName(QStringLiteral("CONFIGURACION"));
        module->Configuracion->Open();
        if (!list.isEmpty()) {
            fixture.openTabs(1);
            // A query named QueryMaster, parented to the list window in tab 0; per the rows, the
            // recipient is the Email value when the query has that column and empty otherwise.
            auto *query = new TFDQuery(fixture.tab(0)->TagObject);
            query->setObjectName(QStringLiteral("QueryMaster"));
            query->setConnection(module->FDConnectionLocal);
            query->Open(list);
        }

        QVERIFY(fixture.form->ActionEmail->isEnabled());
        fixture.form->ActionEmail->trigger();
        // Takes the window FormHTML refers to into a unique_ptr, so it is deleted when the test
        // ends.
        std::unique_ptr<TFormHTML> mail(qobject_cast<TFormHTML *>(FormHTML.data()));
        QVERIFY(mail && mail->isVisible());
        QCOMPARE(mail->EditPara->text(), recipient);
        QCOMPARE(mail->EditAsunto->text(), QStringLiteral("Saludos"));
        QCOMPARE(mail->MemoHTML->toPlainText(), QStringLiteral("Un abrazo"));

        QVERIFY(fixture.form->ActionBuzon->isEnabled());
        fixture.form->ActionBuzon->trigger();
        std::unique_ptr<TFormHTML> suggestion(qobject_cast<TFormHTML *>(FormHTML.data()));
        // The suggestion must be a new window, not the mail window reused.
        QVERIFY(suggestion && suggestion.get() != mail.get());
        QCOMPARE(suggestion->EditAsunto->text(), subject);
        QVERIFY(!suggestion->bPlainText);
        // The suggestion body starts as one empty HTML paragraph.
        QCOMPARE(suggestion->GetHTML(), QStringLiteral("<p>&nbsp;</p>"));
    }

    void windowActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("about") << "ActionAcercaDe" << "TFormAcercaDe";
        QTest::newRow("calendar") << "ActionCalendario" << "TFormCalendario";
    }
    void windowActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, windowClass);
        MainFixture fixture;
        auto *trigger = fixture.form->findChild<QAction *>(action);
        QVERIFY(trigger && trigger->isEnabled());
        // Triggered twice so that reuse of the first window would show up as a count of one.
        trigger->trigger();
        trigger->trigger();
        QList<QWidget *> opened;
        // Only direct children that are visible top-level windows of the row's class are counted.
        for (QWidget *child : fixture.form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->inherits(windowClass.toLatin1()) && child->isWindow() && child->isVisible())
                opened << child;
        }
        // Each action opens a window of its own, owned by the main window.
        QCOMPARE(opened.size(), 2);
    }

    void secondCloseWhileRemovalPendingIsIgnored()
    {
        MainFixture fixture;
        fixture.openTabs(3);
        QPointer<QWidget> firstWindow = fixture.tab(0)->TagObject;
        // Tab 2's removal is still pending when tab 0 is clicked, so the second click is expected
        // to do nothing: only tab 2 goes and tab 0's window survives.
        fixture.clickTab(2, 5);
        fixture.clickTab(0, 5);
        QTRY_COMPARE(fixture.tabs()->count(), 2);
        QVERIFY(!fixture.form->TimerTabItemDelete->isActive());
        QCOMPARE(fixture.tabs()->count(), 2);
        QVERIFY(!firstWindow.isNull());
        QCOMPARE(fixture.tab(0)->TagObject.data(), firstWindow.data());
        // As in the "last of three" row, closing tab 2 leaves tab 1 current.
        QCOMPARE(fixture.tabs()->currentIndex(), 1);
    }
};

// A hand-written main instead of QTEST_MAIN, so an attribute can be set before the application
// object exists.
int main(int argc, char *argv[])
{
    // Qt only honours this attribute when it is set before QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestMainForm test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainform.moc"
