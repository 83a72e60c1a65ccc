/*
 * Qt tests that drive the program's list windows and their record windows against a local cloud
 * store and the local cache, as a signed-in user would. EntityUser makes a fresh cloud user with
 * two-decimal money settings, signs it in on a data module of its own, seeds cloud or cache rows,
 * and opens lists only once their pulls and script loads have ended. MainWindow does the same
 * through the main window and its sign-in window, for tests that go through the ribbon and the
 * tabs. The test slots check configuration, footer totals, ordering, validation, focus and
 * keyboard handling, and the template account's scripts. Most slots follow the same order: make a
 * user, seed rows, open a list, start a record action, type, accept or cancel, then compare the
 * cloud rows and the module's messages.
 */
#include "CloudTestEnvironment.h"
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "LocalCloudStore.h"
#include "Main.h"
#include "MainWindowSignIn.h"
#include "MemoryCredentialStore.h"
#include "ModalSteps.h"
#include "RecordActions.h"
#include "TButton.h"
#include "TCheckBox.h"
#include "TDataControl.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDTable.h"
#include "TFormRegistry.h"
#include "TLabel.h"
#include "TRibbonButton.h"
#include "TSpeedButton.h"
#include "TSearchEditButton.h"
#include "TTabControl.h"
#include "TTabItem.h"
#include "TableClient.h"
#include "TwwCalendarEdit.h"
#include "TwwCheckbox.h"
#include "TwwComboEdit.h"
#include "TwwDataGrid.h"
#include "TwwEdit.h"
#include "UnitQDBFormDiario.h"
#include "UnitQDBFormListConceptos.h"
#include "UnitQDBFormListCuentas.h"
#include "UnitQDBFormListDiario.h"
#include "UnitQDBFormListDiarioProgramado.h"
#include "WindowClasses.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QLayout>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
using Columns = QList<QPair<QString, QString>>;

// A user of the local cloud store with two decimals for amounts and totals, signed in on a data module of
// its own; rows can be put into the cloud and the cache before a list opens.
class EntityUser {
public:
    // signIn false: the user exists, with its settings row, and nobody is signed in.
    explicit EntityUser(bool signIn = true) : m_user(LocalCloudStore::uniqueName(QStringLiteral("entidad")))
    {
        // Every user needs the shared template in the store. The settings row sets money and total
        // decimals to 2.0, which the footer and amount checks below depend on ("1.234,50 €",
        // "-63.21").
        CloudTestEnvironment::ensureTemplate();
        CloudTestEnvironment::addUser(m_user, QStringLiteral("pw"));
        addCloudRow(QStringLiteral("CONFIGURACION"), QStringLiteral("ajustes"),
            {{"DecimalesMoneda:Edm.Double", "2.0"}, {"DecimalesTotalMoneda:Edm.Double", "2.0"}});
        // When signIn is false, no data module is made, so module() and cache() must not be used;
        // MainWindow then does the sign-in.
        if (!signIn)
            return;
        // The module's data goes in this object's temporary directory, which lives as long as the
        // user, so every test starts with an empty cache.
        m_module = std::make_unique<DataModuleFixture>(m_data.path());
        // The result is kept and not asserted here, because a constructor cannot use QVERIFY; each
        // test checks signedIn() itself.
        m_signedIn = m_module->signIn(m_user, QStringLiteral("pw"));
    }

    bool signedIn() const { return m_signedIn; }
    QString user() const { return m_user; }
    DataModuleFixture &module() { return *m_module; }
    // The local cache connection, into which tests insert rows directly with SQL to skip the cloud
    // round trip.
    TFDConnection *cache() const { return m_module->module()->FDConnectionLocal; }

    // Columns written "Name:Type" are typed.
    void addCloudRow(const QString &table, const QString &rowKey, const Columns &columns) const
    {
        // Each row gets this user's partition and the given RowKey. The other columns come from
        // the list, so one helper seeds any table.
        CloudRow row;
        row.setColumn(QStringLiteral("PartitionKey"), m_user);
        row.setColumn(QStringLiteral("RowKey"), rowKey);
        // "Importe:Edm.Double" splits into the name "Importe" and the type "Edm.Double".
        // "ID_DIARIO" has no colon, so its type section is empty and it is written with no type.
        for (const auto &[name, value] : columns)
            row.setColumn(name.section(QLatin1Char(':'), 0, 0), value, name.section(QLatin1Char(':'), 1));
        // The row goes straight to the store through a new client, not through the data module, so
        // the program's cache only sees it on its next pull.
        TableClient(LocalCloudStore::settings()).insertEntity(table, row);
    }
    // Copies the template account's rows of a table and pulls them into the cache, as if they had been
    // there at the sign-in.
    void copyTemplateRows(const QStringList &tables) const
    {
        // The template account's partition is read one table at a time, up to 1000 rows per table,
        // and each row is written again under this user's partition.
        TableClient client(LocalCloudStore::settings());
        TDataModuleMain *module = m_module->module();
        for (const QString &table : tables) {
            // The row is taken by value, so changing its PartitionKey leaves the query result
            // untouched.
            for (CloudRow row : client.queryEntities(table, QStringLiteral("PartitionKey eq 'tulp'"), 1000).rows) {
                row.setColumn(QStringLiteral("PartitionKey"), m_user);
                client.insertEntity(table, row);
            }
            // The module pulls the table into the dataset component named after it, so a list
            // opened afterwards sees the copied rows in its cache.
            module->QueryEntities(table, qobject_cast<TDataSet *>(TForm::FindComponent(module, table)));
        }
    }
    // Starts a new row in a list with a script, once the script has heard the record window open: its
    // FormShow answered "Tabla=, Clave=". A change heard just after may replace that result before it is
    // looked at, so it is looked at as each run of the list's script hook ends.
    bool startNewRowWithScript(TQDBFormList *list) const
    {
        // The result is cleared first, so an answer left from an earlier script run cannot count
        // as this window's FormShow.
        TDataModuleMain *module = m_module->module();
        module->vScriptResult.clear();
        // Set by the watcher below and never reset. Once the FormShow answer has been seen at the
        // end of any hook run, a later change that overwrites vScriptResult no longer matters.
        bool heard = false;
        // Connected after the list's own handler: runs right after it.
        const QMetaObject::Connection watch = QObject::connect(list->TimerDataChanged, &QTimer::timeout, list,
            [&] { heard = heard || module->vScriptResult.toString() == QLatin1String("Tabla=, Clave="); });
        // Generous limits: a busy machine compiles and runs the script slowly.
        const bool started = QTest::qWaitFor([&] { return bool(list->qScript); }, 20000)
            && RecordActions::start(list, list->DataSetInsert1) && QTest::qWaitFor([&] { return heard; }, 20000);
        // The lambda holds `heard` and `module` by reference. Disconnecting before return keeps
        // later timer ticks from writing to this frame once it is gone.
        QObject::disconnect(watch);
        return started;
    }
    // Only this user's partition, up to 1000 rows. Tests compare these with what they typed or
    // count them to see whether a write reached the cloud.
    QList<CloudRow> cloudRows(const QString &table) const
    {
        return TableClient(LocalCloudStore::settings())
            .queryEntities(table, QStringLiteral("PartitionKey eq '%1'").arg(m_user), 1000)
            .rows;
    }
    // Puts a journal row with only its key and amount straight into the cache. `amount` may be a
    // null QVariant, which stores an entry without an amount.
    void addCachedEntry(const QString &rowKey, const QVariant &amount) const
    {
        cache()->ExecSQL(QStringLiteral("INSERT INTO DIARIO (PartitionKey, RowKey, Importe) VALUES (?, ?, ?)"),
            {m_user, rowKey, amount});
    }
    // A list window, once it has loaded its script and the pulls it started have ended.
    template <typename T> T *open() const
    {
        // The registry is looked up by the Qt class name of T, so open<TQDBFormListDiario>() makes
        // the same window that open("TQDBFormListDiario") would, already cast to T.
        return caughtUp(static_cast<T *>(TFormRegistry::Create(QString::fromLatin1(T::staticMetaObject.className()), nullptr)));
    }
    TQDBFormList *open(const QString &className) const
    {
        // qobject_cast gives null when the class name makes no list window, and caughtUp passes
        // null through.
        return caughtUp(qobject_cast<TQDBFormList *>(TFormRegistry::Create(className, nullptr)));
    }
    template <typename T> static T *caughtUp(T *list)
    {
        // The list has caught up once its after-create timer has stopped and no pull is pending
        // for its own table, its scripts or its field definitions. Before that, its grid columns,
        // record controls and script may still change.
        const auto caught = [list] {
            return !list->TimerAfterCreate->isActive() && !DataModuleMain->PullPending(list->sTabla)
                   && !DataModuleMain->PullPending(QStringLiteral("SCRIPTS"))
                   && !DataModuleMain->PullPending(QStringLiteral("CAMPOS"));
        };
        // A timeout only warns and still returns the list, so the test's own checks report what
        // did not load.
        if (list && !QTest::qWaitFor(caught, 20000))
            qWarning("the list's pulls did not end");
        // Static and given only the list, so a test can wait again after a refresh
        // (ActionRefrescar) without reopening the window.
        return list;
    }

private:
    // Declared before m_module: members are built in declaration order, so the directory exists
    // when the module is made from its path, and it is removed only after the module is gone.
    QTemporaryDir m_data;
    QString m_user;
    std::unique_ptr<DataModuleFixture> m_module;
    bool m_signedIn = false;
};

// The record window shared by the journal and the scheduled entries lists. For other lists the
// cast gives null, which refusedEntries uses to skip the journal-only checkbox.
TQDBFormDiario *journalRecord(TQDBFormList *list)
{
    return qobject_cast<TQDBFormDiario *>(list->pFormEdit.data());
}

// Gives the entry being edited the date and the amount without which it is not written (an amount of 0
// when it has none yet).
void completeEntry(TQDBFormList *list)
{
    // The date is always typed. An amount typed earlier is kept, and only a null field gets "0",
    // so rows that test their own amounts keep them.
    TQDBFormDiario *record = journalRecord(list);
    RecordActions::typeInto(record->wwCalendarEdit, QStringLiteral("05/12/2026"));
    if (list->ClientDataSetMaster->FieldByName(QStringLiteral("Importe"))->IsNull())
        RecordActions::typeInto(record->wwEditImporte, QStringLiteral("0"));
}

// The program's main window on a data module of its own, signed in through its sign-in window.
class MainWindow {
public:
    // Members are built in declaration order: the temporary directory, then the module on its
    // path, then the main form with a credential store in memory, so no sign-in is saved outside
    // the test.
    MainWindow() : module(data.path()), form(std::make_unique<MemoryCredentialStore>()) {}
    // Runs before any member is destroyed, so a synchronisation the sign-in started can end while
    // the form, the module and the directory all still exist.
    ~MainWindow() { module.waitForSynchronisation(); }

    // Shows the window, signs in and waits until the synchronisation display has ended.
    bool signIn(const QString &user, const QString &pass)
    {
        // The sign-in window is driven first. The wait lets the synchronisation display, timed by
        // TimerLogin, finish, with up to two minutes allowed for a full first pull.
        return MainWindowSignIn::signIn(form, user, pass)
            && QTest::qWaitFor([&] { return !form.TimerLogin->isActive(); }, 120000);
    }
    // Clicks the ribbon button of an action, on its page.
    void clickRibbon(QAction *action)
    {
        // The ribbon's buttons are matched by their default action, so a test names the action and
        // not the button's object name.
        for (TRibbonButton *button : form.findChildren<TRibbonButton *>()) {
            if (button->defaultAction() != action)
                continue;
            // The button's parent is its ribbon page, and that page is made current so the click
            // lands on a shown button.
            form.TabControlRibbon->setCurrentWidget(button->parentWidget());
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        // When no ribbon button carries the action, the test is marked failed.
        QFAIL("no ribbon button for the action");
    }
    TQDBFormList *activeList() const
    {
        // Each tab of the container keeps its list window in TagObject. This gives null when no
        // tab is open or the tab holds no list.
        auto *tab = qobject_cast<TTabItem *>(form.TabControlContainer->currentWidget());
        return tab ? qobject_cast<TQDBFormList *>(tab->TagObject.data()) : nullptr;
    }
    // A click on the close area of the active tab.
    void closeActiveTab()
    {
        // The point is 5 pixels in from the current tab's left edge, at half its height. For a tab
        // at (0,0) of 120x24, the click lands at (5,12).
        QTabBar *bar = form.TabControlContainer->tabBar();
        const QRect rect = bar->tabRect(form.TabControlContainer->currentIndex());
        QTest::mouseClick(bar, Qt::LeftButton, {}, rect.topLeft() + QPoint(5, rect.height() / 2));
    }

    QTemporaryDir data;
    DataModuleFixture module;
    TMainForm form;
};

// "title:width" of the grid's shown columns, in order.
QStringList shownColumns(const TwwDataGrid *grid)
{
    // The grid's columns in their order, with hidden ones skipped, so a list's expected layout
    // compares as one string list such as "Fecha:100".
    QStringList shown;
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        if (grid->Columns(i)->Visible())
            shown << grid->Columns(i)->Title() + QLatin1Char(':') + QString::number(grid->Columns(i)->Width());
    }
    return shown;
}

QString gridText(const TwwDataGrid *grid, int row, const QString &field)
{
    // The field is turned into the grid's column index through its column object, and the model's
    // display text at that row and column is read. So the text is what the grid shows, not the
    // stored value.
    return grid->model()->index(row, grid->ColumnIndex(grid->ColumnByFieldName(field))).data().toString();
}

// The controls of a window that its parents do not show whole, as the window is at its designed size.
QStringList clippedControls(QWidget *window)
{
    // Showing the window lays out its children at its set size. Before that, geometries may not
    // reflect the designed layout.
    window->show();
    QStringList clipped;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // A control counts as clipped when it would be shown and its geometry reaches outside its
        // parent's rectangle. The entry records "name WxH+X+Y in PWxPH" so a failure shows how far
        // it reaches.
        if (control->isVisibleTo(window) && !control->parentWidget()->rect().contains(control->geometry()))
            clipped << QStringLiteral("%1 %2x%3+%4+%5 in %6x%7")
                           .arg(control->objectName())
                           .arg(control->width())
                           .arg(control->height())
                           .arg(control->x())
                           .arg(control->y())
                           .arg(control->parentWidget()->width())
                           .arg(control->parentWidget()->height());
    }
    // Hidden again so the record window is left as the list expects, closed until a record action
    // opens it.
    window->hide();
    return clipped;
}

// The footer and cell colours are compared with these exact RGB values, so a different green in
// the program would fail the checks.
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);
}

// Test slots for the entity list windows. Each slot makes its own EntityUser or MainWindow, so no
// rows, cache or windows carry over between rows of data.
class TestEntityWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        // Test mode sends the program's standard paths to test locations, so the run does not
        // write into the real user's data folders.
        QStandardPaths::setTestModeEnabled(true);
        // The local cloud store must be fully configured; otherwise every slot would fail, so the
        // run stops here with the store's own message.
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        // The Spanish locale gives "1.234,50 €" style amounts and dd/MM/yyyy dates, which the
        // typed values and footer texts throughout assume.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        // Registers the window classes so that TFormRegistry::Create can make lists and record
        // windows from a class name.
        RegisterWindowClasses();
    }

    // Each list window is found by its class name and set up for its table and its record window.
    void listConfiguration_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("recordClass");
        QTest::addColumn<QString>("recordLayout");
        QTest::addColumn<QSize>("recordSize");
        QTest::addColumn<QStringList>("columns");
        // Each row gives the class, title, table, key column, first id, the list's SQL text, the
        // dataset updated, the record window's class, layout tag and size, and the grid's shown
        // "title:width" columns. The journal's first id is empty.
        QTest::newRow("journal") << "TQDBFormListDiario" << "Mi diario contable" << "DIARIO" << "ID_DIARIO" << ""
                                 << "SELECT * FROM Diario\r\nORDER BY Fecha DESC, RowKey" << "Diario" << "TQDBFormDiario"
                                 << "FormDiario" << QSize(700, 305)
                                 << QStringList{"Fecha:100", "Cuenta:100", "Remitente:200", "Concepto:200",
                                        "Detalle:120", "Importe:100"};
        QTest::newRow("scheduled entries")
            << "TQDBFormListDiarioProgramado" << "Ingresos y gastos periódicos" << "DIARIOPROGRAMADO" << "ID_DIARIO"
            << "0001" << "SELECT * FROM DiarioProgramado\r\nORDER BY Fecha DESC" << "DiarioProgramado"
            << "TQDBFormDiarioProgramado" << "FormDiarioProgramado" << QSize(700, 337)
            << QStringList{"Periodicidad:140", "Fecha:100", "Cuenta:100", "Remitente:200", "Concepto:200",
                   "Detalle:120", "Importe:100"};
        QTest::newRow("concepts") << "TQDBFormListConceptos" << "Conceptos habituales" << "CONCEPTOS"
                                  << "ID_CONCEPTOS" << "00001" << "SELECT * FROM Conceptos\r\nORDER BY Concepto"
                                  << "Conceptos" << "TQDBFormConceptos" << "FormConceptos" << QSize(511, 231)
                                  << QStringList{"Tipo:100", "Concepto:200", "Detalle:200"};
        QTest::newRow("counterparties")
            << "TQDBFormListRemitentes" << "Comercios, proveedores y otros remitentes" << "REMITENTES"
            << "ID_REMITENTES" << "00001" << "SELECT * FROM Remitentes" << "Remitentes" << "TQDBFormRemitentes"
            << "FormRemitentes" << QSize(760, 397)
            << QStringList{"Nombre:200", "Contacto:200", "Teléfono:140", "Móvil:140", "Fax:140", "Email:140",
                   "Web:140", "Observaciones:140"};
        QTest::newRow("accounts") << "TQDBFormListCuentas" << "Cuentas" << "CUENTAS" << "ID_CUENTAS" << "00001"
                                  << "SELECT * FROM Cuentas" << "Cuentas" << "TQDBFormCuentas" << "FormCuentas"
                                  << QSize(374, 192) << QStringList{"Cuenta:300", "Descripción:300"};
    }
    void listConfiguration()
    {
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, firstId);
        QFETCH(QString, sql);
        QFETCH(QString, dataSet);
        QFETCH(QString, recordClass);
        QFETCH(QString, recordLayout);
        QFETCH(QSize, recordSize);
        QFETCH(QStringList, columns);
        // A new signed-in user, so the list opens on an empty cache of its own.
        EntityUser user;
        QVERIFY(user.signedIn());
        // Owned by the unique_ptr, so the list and its record window are destroyed at the end of
        // each row even when a check fails early.
        std::unique_ptr<TQDBFormList> list(user.open(className));
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), caption);
        // The caption is checked twice: as the window title and as the text of the list's
        // LabelInfo label.
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("LabelInfo"))->text(), caption);
        QCOMPARE(list->sTabla, table);
        QCOMPARE(list->sClave, key);
        QCOMPARE(list->sFirstID, firstId);
        QCOMPARE(list->sSQL, sql);
        QCOMPARE(list->pDataSetToUpdate->objectName(), dataSet);
        QCOMPARE(QString::fromLatin1(list->pFormEdit->metaObject()->className()), recordClass);
        QCOMPARE(list->pFormEdit->TagString(), recordLayout);
        // The record window is checked at its designed size before clippedControls shows it, so
        // that check uses this size.
        QCOMPARE(list->pFormEdit->size(), recordSize);
        const QStringList clipped = clippedControls(list->pFormEdit);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(", "))));
        QCOMPARE(shownColumns(list->wwDataGrid), columns);
        // Every column is offered by field name; hidden ones are titled by it.
        const TwwColumn *hidden = list->wwDataGrid->ColumnByFieldName(QStringLiteral("RowKey"));
        // RowKey may not be a grid column at all. If it is, it must be hidden and titled with its
        // bare field name.
        QVERIFY(!hidden || (!hidden->Visible() && hidden->Title() == QLatin1String("RowKey")));
    }

    // The lookup combos and search buttons of the record windows name their tables and script functions.
    void lookupsOfTheRecordWindows_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("search");
        // The combo's data field and tag, and the search button text. Where the text is empty, the
        // combo must have no search buttons.
        QTest::newRow("journal counterparty")
            << "TQDBFormListDiario" << "wwComboEditRemitentes" << "REMITENTESNombre"
            << "Table=Remitentes,KeyFrom=Nombre" << "Function=SeleccionarRemitente,Field=ID_REMITENTES";
        QTest::newRow("journal concept") << "TQDBFormListDiario" << "wwComboEditConceptos" << "CONCEPTOSConcepto"
                                         << "Table=Conceptos,KeyFrom=Concepto"
                                         << "Function=SeleccionarConcepto,Field=ID_CONCEPTOS";
        QTest::newRow("journal account") << "TQDBFormListDiario" << "wwComboEditCuentas" << "ID_CUENTAS"
                                         << "Table=Cuentas,KeyFrom=ID_CUENTAS" << "";
        QTest::newRow("periodicity") << "TQDBFormListDiarioProgramado" << "wwComboEditPeriodicidad"
                                     << "Periodicidad" << "Table=Periodicidad,KeyFrom=ID_Periodicidad" << "";
        QTest::newRow("usual concept of a counterparty")
            << "TQDBFormListRemitentes" << "wwComboEditConceptos" << "CONCEPTOSConcepto"
            << "Table=Conceptos,KeyFrom=Concepto" << "Function=SeleccionarConcepto,Field=ID_CONCEPTOS";
        QTest::newRow("usual account of a counterparty") << "TQDBFormListRemitentes" << "wwComboEditCuentas"
                                                         << "ID_CUENTAS" << "Table=Cuentas,KeyFrom=ID_CUENTAS" << "";
    }
    void lookupsOfTheRecordWindows()
    {
        QFETCH(QString, className);
        QFETCH(QString, combo);
        QFETCH(QString, field);
        QFETCH(QString, tag);
        QFETCH(QString, search);
        EntityUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormList> list(user.open(className));
        // FindComponent looks for the combo by name inside the record window of the list.
        auto *edit = qobject_cast<TwwComboEdit *>(TForm::FindComponent(list->pFormEdit, combo));
        QVERIFY(edit);
        QCOMPARE(edit->DataField(), field);
        QCOMPARE(edit->TagString(), tag);
        // The look gave the combo the data module's lookup handlers.
        QVERIFY(edit->OnDropDown);
        const QList<TSearchEditButton *> buttons = edit->findChildren<TSearchEditButton *>();
        // Combos with no script lookup (accounts, periodicity) must carry no search button.
        if (search.isEmpty()) {
            QVERIFY(buttons.isEmpty());
            return;
        }
        // A combo with a search has two buttons: the first is shown and clickable with the script
        // text, and the second stays hidden and empty.
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.at(0)->text(), search);
        QVERIFY(buttons.at(0)->isVisible() && buttons.at(0)->OnClick);
        QVERIFY(!buttons.at(1)->isVisible() && buttons.at(1)->text().isEmpty());
    }

    // The footer totals "Importe" over the rows in view to the cent: green above zero, red otherwise.
    void footerTotal_data()
    {
        QTest::addColumn<QVariantList>("amounts");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        // An empty journal and entries that hold no amount both leave the footer blank and
        // uncoloured: a default, invalid QColor.
        QTest::newRow("empty journal") << QVariantList{} << "" << QColor();
        QTest::newRow("entries without amount") << QVariantList{QVariant()} << "" << QColor();
        // The null amount adds nothing: 1234.5 is shown to the cent with a thousands dot and a
        // decimal comma, and is green because it is above zero.
        QTest::newRow("positive") << QVariantList{1234.5, QVariant()} << "1.234,50 €" << Green;
        // A total that rounds to 0,00 is shown blank but still takes the colour for "not above
        // zero", red.
        QTest::newRow("summing to zero") << QVariantList{10.0, -10.0} << "" << Red;
        QTest::newRow("negative") << QVariantList{5.0, -7.25} << "-2,25 €" << Red;
        // In doubles, 0.1 + 0.2 - 0.3 is a tiny non-zero value, about 5.6e-17. It rounds to 0,00
        // at the cent, so it is blank and red, not a positive "0,00 €".
        QTest::newRow("cents that cancel") << QVariantList{0.1, 0.2, -0.3} << "" << Red;
        // Ten thousand cents less 100 builds up the same kind of floating error, and still has to
        // round to a blank zero.
        QVariantList cents(10000, 0.01);
        cents << -100.0;
        QTest::newRow("ten thousand cents less one hundred") << cents << "" << Red;
    }
    void footerTotal()
    {
        QFETCH(QVariantList, amounts);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        EntityUser user;
        QVERIFY(user.signedIn());
        // One transaction around the inserts, so the 10,001-row case is written as a single
        // commit.
        user.cache()->ExecSQL(QStringLiteral("BEGIN"));
        for (int i = 0; i < amounts.size(); ++i)
            user.addCachedEntry(QStringLiteral("r%1").arg(i), amounts.at(i));
        user.cache()->ExecSQL(QStringLiteral("COMMIT"));
        // Looked at before any event is handled.
        std::unique_ptr<TQDBFormListDiario> list(TForm::Create<TQDBFormListDiario>(nullptr));
        TwwDataGrid *grid = list->wwDataGrid;
        TwwColumn *importe = grid->ColumnByFieldName(QStringLiteral("Importe"));
        // Off until the list has been put in place.
        QVERIFY(!grid->Options().testFlag(TwwDataGrid::dgShowFooter));
        QVERIFY(importe->FooterValue().isEmpty());
        // QTRY keeps handling events until the list has been put in place and turned the footer
        // on; only then are the text and colour compared.
        QTRY_VERIFY(grid->Options().testFlag(TwwDataGrid::dgShowFooter));
        QCOMPARE(importe->FooterValue(), text);
        QCOMPARE(grid->FooterFontColor(), color);
    }

    // Entries of one day show in one order whatever order the cache took them in: as the device that made
    // them wrote them, or as a device signed in afresh pulled them.
    void sameDayOrderEverywhere_data()
    {
        // Each entry splits at '@' into its RowKey and its date, and the rows go into the cache in
        // the listed order.
        QTest::addColumn<QStringList>("cached");   // "RowKey@yyyy-MM-dd", in the order the cache takes them
        QTest::newRow("as pulled") << QStringList{"a@2026-12-05", "b@2026-12-04", "c@2026-12-05", "d@2026-12-05"};
        QTest::newRow("as written on this device") << QStringList{"d@2026-12-05", "b@2026-12-04", "a@2026-12-05", "c@2026-12-05"};
    }
    void sameDayOrderEverywhere()
    {
        QFETCH(QStringList, cached);
        EntityUser user;
        QVERIFY(user.signedIn());
        // Only the partition key, RowKey and date are stored, so the order shown can come only
        // from the date and the key.
        for (const QString &entry : std::as_const(cached))
            user.cache()->ExecSQL(QStringLiteral("INSERT INTO DIARIO (PartitionKey, RowKey, Fecha) VALUES (?, ?, ?)"),
                {user.user(), entry.section(QLatin1Char('@'), 0, 0), entry.section(QLatin1Char('@'), 1)});
        std::unique_ptr<TQDBFormListDiario> list(user.open<TQDBFormListDiario>());
        QStringList shown;
        for (list->QueryMaster->First(); !list->QueryMaster->Eof(); list->QueryMaster->Next())
            shown << list->QueryMaster->FieldByName(QStringLiteral("RowKey"))->AsString();
        // The SQL sorts by Fecha descending, then by RowKey. The three 2026-12-05 rows come first
        // as a, c, d, and the 2026-12-04 row b last, for both insert orders.
        QCOMPARE(shown, (QStringList{"a", "c", "d", "b"}));
    }

    // The footer follows the filter panel: "Ok", Enter in the value, a rejected value and "Quitar".
    void footerFollowsTheFilter_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        // The filter "Importe mayor 0" keeps only the 10 row, so the footer shows 10,00 €. A value
        // the field rejects applies no filter, so both rows stay and the footer stays 6,00 €.
        QTest::newRow("Ok") << "ok" << "0" << "10,00 €" << Green;
        QTest::newRow("Enter in the value") << "enter" << "0" << "10,00 €" << Green;
        QTest::newRow("value the field rejects") << "ok" << "mucho" << "6,00 €" << Green;
        QTest::newRow("Quitar") << "quitar" << "0" << "6,00 €" << Green;
    }
    void footerFollowsTheFilter()
    {
        QFETCH(QString, how);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        EntityUser user;
        QVERIFY(user.signedIn());
        // Two cached entries, 10 and -4, give an unfiltered footer of 6,00 € and a green colour.
        user.addCachedEntry(QStringLiteral("r1"), 10.0);
        user.addCachedEntry(QStringLiteral("r2"), -4.0);
        std::unique_ptr<TQDBFormListDiario> list(user.open<TQDBFormListDiario>());
        // Shown and exposed, because the filter panel's buttons and edits must receive real mouse
        // and key events.
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        TwwDataGrid *grid = list->wwDataGrid;
        QTRY_VERIFY(grid->Options().testFlag(TwwDataGrid::dgShowFooter));
        TwwColumn *importe = grid->ColumnByFieldName(QStringLiteral("Importe"));
        QCOMPARE(importe->FooterValue(), QStringLiteral("6,00 €"));

        QTest::mouseClick(list->SpeedButtonFiltrar, Qt::LeftButton);
        list->ComboBoxField->setCurrentText(QStringLiteral("Importe"));
        list->ComboBoxFilterSymbolText->setCurrentText(QStringLiteral("mayor"));
        RecordActions::typeInto(list->EditValue, value);
        if (how == QLatin1String("enter")) {
            QTest::keyClick(list->EditValue, Qt::Key_Return);
        } else {
            QTest::mouseClick(list->ButtonFilterOk, Qt::LeftButton);
            // "Quitar" is pressed on a filter that is already in place: the footer shows 10,00 €
            // first and then goes back to the full total.
            if (how == QLatin1String("quitar")) {
                QCOMPARE(importe->FooterValue(), QStringLiteral("10,00 €"));
                QTest::mouseClick(list->ButtonFilterCancel, Qt::LeftButton);
            }
        }
        QCOMPARE(importe->FooterValue(), text);
        QCOMPARE(grid->FooterFontColor(), color);
        // The footer and the dataset agree: one row under the filter and both rows when no filter
        // is in force.
        QCOMPARE(list->QueryMaster->RecordCount(), text == QStringLiteral("10,00 €") ? 1 : 2);
    }

    // An accepted new journal entry with "Crear otro apunte" ticked opens the next new entry; nothing else
    // does, and the scheduled entries never do.
    void nextEntryAfterAnAcceptedOne_data()
    {
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("repeats");
        // Each row gives whether the list is the scheduled one, the record action, whether "Crear
        // otro apunte" is ticked, whether the record is accepted, whether the cloud refuses the
        // write, and whether a new empty entry follows.
        QTest::newRow("create") << false << "DataSetInsert1" << true << true << false << true;
        QTest::newRow("copy") << false << "DataSetCopy" << true << true << false << true;
        QTest::newRow("box unticked") << false << "DataSetInsert1" << false << true << false << false;
        QTest::newRow("cancelled") << false << "DataSetInsert1" << true << false << false << false;
        QTest::newRow("modify") << false << "DataSetEdit1" << true << true << false << false;
        QTest::newRow("delete") << false << "DataSetDelete1" << true << true << false << false;
        QTest::newRow("refused by the cloud") << false << "DataSetInsert1" << true << true << true << false;
        QTest::newRow("scheduled entry") << true << "DataSetInsert1" << true << true << false << false;
    }
    void nextEntryAfterAnAcceptedOne()
    {
        QFETCH(bool, scheduled);
        QFETCH(QString, action);
        QFETCH(bool, ticked);
        QFETCH(bool, accept);
        QFETCH(bool, refused);
        QFETCH(bool, repeats);
        EntityUser user;
        QVERIFY(user.signedIn());
        // The same entry is seeded in both tables, so modify, copy and delete have a row under the
        // cursor whichever list opens.
        const Columns entry = {{"ID_DIARIO", "0001"}, {"Fecha:Edm.DateTime", "2026-12-05T00:00:00.000Z"},
            {"CONCEPTOSDetalle", "Antes"}, {"Importe:Edm.Double", "5.0"}};
        user.addCloudRow(QStringLiteral("DIARIO"), QStringLiteral("r1"), entry);
        user.addCloudRow(QStringLiteral("DIARIOPROGRAMADO"), QStringLiteral("r1"), entry);
        std::unique_ptr<TQDBFormListDiario> list(
            scheduled ? user.open<TQDBFormListDiarioProgramado>() : user.open<TQDBFormListDiario>());
        // The record window is ready once the list has taken it as a child. The checkbox is set
        // only after that, while no record action runs.
        QTRY_VERIFY(list->pFormEdit->parentWidget() == list.get());
        TQDBFormDiario *record = journalRecord(list.get());
        record->CheckBoxContinuo->setChecked(ticked);

        QVERIFY(RecordActions::start(list.get(), list->findChild<QAction *>(action)));
        // The box is offered only while a journal entry is being created, which is list mode 1. It
        // stays hidden for the scheduled entries and for the other actions.
        QCOMPARE(record->CheckBoxContinuo->isVisible(), !scheduled && list->Tag() == 1);
        // A delete has no fields to complete; the other actions get the date, amount and a new
        // detail.
        if (action != QLatin1String("DataSetDelete1")) {
            completeEntry(list.get());
            RecordActions::typeInto(record->wwEditDetalle, QStringLiteral("Nuevo"));
        }
        if (refused)
            user.module()->AzureConnectionInfo.accountKey = QStringLiteral("bm8gZXMgbGEgY2xhdmU=");
        QTest::mouseClick(accept ? record->ButtonAceptar : record->ButtonCancelar, Qt::LeftButton);
        if (refused) {
            // The entry the cloud did not take comes back as it was typed, not a new one.
            QTRY_VERIFY(record->isVisible());
            QTRY_COMPARE(user.module().messages().size(), 1);
            QCOMPARE(record->wwEditDetalle->text(), QStringLiteral("Nuevo"));
            return;
        }
        // The record window first closes after the accept or cancel; only then can a repeat open
        // it again.
        QTRY_VERIFY(!record->isVisible());
        if (repeats) {
            QTRY_VERIFY(record->isVisible());
            // The repeat opens in create mode (1) with the create title and an empty detail, and
            // cancelling it returns the list to mode 0.
            QCOMPARE(list->Tag(), 1);
            QCOMPARE(record->windowTitle(), list->windowTitle() + QStringLiteral(" » Crear"));
            QVERIFY(record->wwEditDetalle->text().isEmpty());
            QVERIFY(record->CheckBoxContinuo->isVisible());
            QVERIFY(RecordActions::press(list.get(), record->ButtonCancelar));
        }
        // Every path ends with the list back in mode 0 and no record window shown.
        QTRY_COMPARE(list->Tag(), 0);
        QVERIFY(!record->isVisible());
    }

    // A row is written only whole: the journal's and the scheduled entries' date and amount, an amount that
    // money columns hold exactly and, in every entity table, a key no other row has. A refused row stays
    // in its record window, with one message naming the field, and nothing reaches the cloud.
    void refusedEntries_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("action");
        // Each "control=text" entry gives an edit's object name and the text typed into it, in
        // order.
        QTest::addColumn<QStringList>("typed");   // "control=text", in order
        QTest::addColumn<QString>("named");       // the title the message names; empty: the row is written
        const QString date = QStringLiteral("wwCalendarEdit=05/12/2026");
        const QString journal = QStringLiteral("TQDBFormListDiario");
        const QString scheduled = QStringLiteral("TQDBFormListDiarioProgramado");
        const QString accounts = QStringLiteral("TQDBFormListCuentas");
        // Each row gives the list, the action, what is typed and the field name the refusal must
        // quote, or empty when the row must be written. The largest amount, -999999999999,99, is
        // written; one cent beyond it, -1000000000000, is refused.
        QTest::newRow("entry without date") << journal << "DataSetInsert1" << QStringList{"wwEditImporte=-3,75"} << "Fecha";
        QTest::newRow("entry without amount") << journal << "DataSetInsert1" << QStringList{date} << "Importe";
        QTest::newRow("amount of thirty digits")
            << journal << "DataSetInsert1" << QStringList{date, "wwEditImporte=123456789012345678901234567890"} << "Importe";
        QTest::newRow("amount a cent beyond the largest")
            << journal << "DataSetInsert1" << QStringList{date, "wwEditImporte=-1000000000000"} << "Importe";
        QTest::newRow("largest amount") << journal << "DataSetInsert1" << QStringList{date, "wwEditImporte=-999999999999,99"} << "";
        QTest::newRow("scheduled entry without date") << scheduled << "DataSetInsert1" << QStringList{"wwEditImporte=50"} << "Fecha";
        QTest::newRow("scheduled entry without amount") << scheduled << "DataSetInsert1" << QStringList{date} << "Importe";
        // Two accounts, Banco and Caja, exist. A new account keyed Banco, Caja renamed to Banco,
        // and a copy that keeps Caja's key all clash. Caja keeping its own key on edit does not.
        QTest::newRow("second account with a key") << accounts << "DataSetInsert1" << QStringList{"DBEditCuenta=Banco"} << "Cuenta";
        QTest::newRow("account given another's key") << accounts << "DataSetEdit1" << QStringList{"DBEditCuenta=Banco"} << "Cuenta";
        QTest::newRow("account keeping its key") << accounts << "DataSetEdit1" << QStringList{"wwEditDescripcion=Efectivo"} << "";
        QTest::newRow("copied account keeping the key") << accounts << "DataSetCopy" << QStringList{"wwEditDescripcion=Otra"} << "Cuenta";
        // A copied journal entry has no typed key to clash on, so it is written with nothing
        // typed.
        QTest::newRow("copied entry, whose key is not typed") << journal << "DataSetCopy" << QStringList{} << "";
    }
    void refusedEntries()
    {
        QFETCH(QString, className);
        QFETCH(QString, action);
        QFETCH(QStringList, typed);
        QFETCH(QString, named);
        EntityUser user;
        QVERIFY(user.signedIn());
        // Two accounts and one journal entry. The list of the other tables stays empty, so inserts
        // there face no clash.
        user.addCloudRow(QStringLiteral("CUENTAS"), QStringLiteral("c1"), {{"ID_CUENTAS", "Banco"}});
        user.addCloudRow(QStringLiteral("CUENTAS"), QStringLiteral("c2"), {{"ID_CUENTAS", "Caja"}});
        user.addCloudRow(QStringLiteral("DIARIO"), QStringLiteral("j1"),
            {{"ID_DIARIO", "0001"}, {"Fecha:Edm.DateTime", "2026-12-05T00:00:00.000Z"}, {"Importe:Edm.Double", "5.0"}});
        std::unique_ptr<TQDBFormList> list(user.open(className));
        QTRY_VERIFY(list->pFormEdit->parentWidget() == list.get());
        if (auto *record = journalRecord(list.get()))
            record->CheckBoxContinuo->setChecked(false);
        // The cursor is put on Caja, so an edit or copy of an account starts from Caja's row. In
        // the other lists no ID_CUENTAS row is found.
        list->QueryMaster->Locate(QStringLiteral("ID_CUENTAS"), QStringLiteral("Caja"));
        // A sorted snapshot of this table's cloud rows as "RowKey|key|DescripcionImporte".
        // Comparing two snapshots shows whether anything was written, whatever order the store
        // returns.
        const auto cloud = [&] {
            QStringList rows;
            for (const CloudRow &row : user.cloudRows(list->sTabla))
                rows << row.value(QStringLiteral("RowKey")) + QLatin1Char('|') + row.value(list->sClave) + QLatin1Char('|')
                            + row.value(QStringLiteral("Descripcion")) + row.value(QStringLiteral("Importe"));
            rows.sort();
            return rows;
        };
        const QStringList before = cloud();

        QVERIFY(RecordActions::start(list.get(), list->findChild<QAction *>(action)));
        for (const QString &entry : typed)
            RecordActions::typeInto(list->pFormEdit->findChild<QLineEdit *>(entry.section(QLatin1Char('='), 0, 0)),
                entry.section(QLatin1Char('='), 1));
        // The mode is taken before accepting, so a refusal can be shown to leave the record window
        // in the same create, edit or copy mode.
        const int mode = list->Tag();
        QTest::mouseClick(list->pFormEdit->findChild<QAbstractButton *>(QStringLiteral("ButtonAceptar")), Qt::LeftButton);
        if (named.isEmpty()) {
            // A written row changes the snapshot. The wait ends at the first change, and there
            // must be no message.
            QTRY_VERIFY(cloud() != before);
            QCOMPARE(user.module().messages(), QStringList());
            // No two rows share a key.
            QStringList keys;
            for (const CloudRow &row : user.cloudRows(list->sTabla))
                keys << row.value(list->sClave);
            // The key set must be as large as the key list; any duplicate key makes the set
            // smaller.
            QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
            return;
        }
        QTRY_COMPARE(user.module().messages().size(), 1);
        // The message names the field in «» quotes, for example «Fecha» for an entry typed without
        // a date.
        QVERIFY2(user.module().messages().first().contains(QStringLiteral("«%1»").arg(named)),
            qPrintable(user.module().messages().first()));
        QTRY_VERIFY(list->pFormEdit->isVisible());
        QCOMPARE(list->Tag(), mode);
        // After a refusal the typed texts stay in their edits. Amount edits are left out of this
        // check and only the other controls are compared.
        for (const QString &entry : typed) {
            if (!entry.contains(QStringLiteral("Importe")))
                QCOMPARE(list->pFormEdit->findChild<QLineEdit *>(entry.section(QLatin1Char('='), 0, 0))->text(),
                    entry.section(QLatin1Char('='), 1));
        }
        // Nothing reached the cloud: the snapshot is the same as before the accept.
        QCOMPARE(cloud(), before);
    }

    // An amount is written as the user's format reads it; a text that is no number in that format is refused
    // when the edit is left and again when the entry is accepted, naming the field, and stays in the record
    // window as typed while nothing reaches the cloud. (An empty amount and one beyond the largest are
    // refusedEntries'.)
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("written");   // the cloud's amount; empty: refused
        // The cloud stores the amount in C locale. A typed "12.5" is read as 12,5, and a pasted
        // "1.234,50" as 1234.5 with the dot taken as thousands.
        QTest::newRow("typed dot is the decimal comma") << "12.5" << false << "12.5";
        QTest::newRow("pasted thousands dots") << "1.234,50" << true << "1234.5";
        QTest::newRow("negative") << "-45,30" << false << "-45.3";
        // Text that is no number in the Spanish format is refused, whether it mixes letters, is
        // words, or has a minus anywhere but the front.
        QTest::newRow("letters") << "12abc,5x" << false << "";
        QTest::newRow("words") << "doce euros" << false << "";
        QTest::newRow("middle minus") << "12-5" << false << "";
    }
    void typedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, written);
        EntityUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListDiario> list(user.open<TQDBFormListDiario>());
        QTRY_VERIFY(list->pFormEdit->parentWidget() == list.get());
        TQDBFormDiario *record = journalRecord(list.get());
        // Unticked so an accepted entry closes the record window instead of opening the next one.
        record->CheckBoxContinuo->setChecked(false);
        QVERIFY(RecordActions::start(list.get(), list->DataSetInsert1));
        RecordActions::typeInto(record->wwCalendarEdit, QStringLiteral("05/12/2026"));
        // A paste replaces the whole edit through the clipboard with Ctrl+V. This covers the
        // pasted "1.234,50", where the dots would arrive at once and not key by key.
        if (pasted) {
            QApplication::clipboard()->setText(typed);
            record->wwEditImporte->setFocus();
            record->wwEditImporte->selectAll();
            QTest::keyClick(record->wwEditImporte, Qt::Key_V, Qt::ControlModifier);
        } else {
            RecordActions::typeInto(record->wwEditImporte, typed);
        }
        QStringList boxes;
        // ModalSteps gets one step: it records the text of the message box that opens and closes
        // it, so a refusal on leaving the edit cannot block the test.
        ModalSteps steps({[&boxes](QWidget *box) {
            boxes << static_cast<QMessageBox *>(box)->text();
            box->close();
        }});
        QTest::mouseClick(record->ButtonAceptar, Qt::LeftButton);
        if (!written.isEmpty()) {
            // A written amount gives exactly one cloud row and no box or message.
            QTRY_COMPARE(user.cloudRows(QStringLiteral("DIARIO")).size(), 1);
            QCOMPARE(user.cloudRows(QStringLiteral("DIARIO")).first().value(QStringLiteral("Importe")), written);
            QCOMPARE(boxes, QStringList());
            QCOMPARE(user.module().messages(), QStringList());
            return;
        }
        const QString refusal = QStringLiteral("«Importe»: «%1» no es un valor numérico válido").arg(typed);
        // The same refusal text comes once as a module message and once as a message box, and the
        // typed text stays as it was.
        QTRY_COMPARE(user.module().messages(), QStringList{refusal});
        QCOMPARE(boxes, QStringList{refusal});
        QTRY_VERIFY(record->isVisible());
        QCOMPARE(record->wwEditImporte->text(), typed);
        QVERIFY(user.cloudRows(QStringLiteral("DIARIO")).isEmpty());
    }

    // Cancelling a record never checks what was typed: Esc or "Cancelar" after a date that is no date
    // closes the window without a word, and the next entry starts empty.
    void cancelLeavesABadDate_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("Cancelar") << false;
    }
    void cancelLeavesABadDate()
    {
        QFETCH(bool, escape);
        EntityUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListDiario> list(user.open<TQDBFormListDiario>());
        QTRY_VERIFY(list->pFormEdit->parentWidget() == list.get());
        TQDBFormDiario *record = journalRecord(list.get());
        QVERIFY(RecordActions::start(list.get(), list->DataSetInsert1));
        // "Resta" is no date, so any check of the field would refuse it.
        RecordActions::typeInto(record->wwCalendarEdit, QStringLiteral("Resta"));
        QStringList boxes;
        ModalSteps steps({[&boxes](QWidget *box) {
            boxes << static_cast<QMessageBox *>(box)->text();
            box->close();
        }});
        // Esc goes to the record window's own window handle, so the key reaches the window and not
        // the focused edit alone.
        if (escape)
            QTest::keyClick(record->windowHandle(), Qt::Key_Escape);
        else
            QTest::mouseClick(record->ButtonCancelar, Qt::LeftButton);
        // The list's container is enabled again only once the record window has really closed.
        QTRY_VERIFY(!record->isVisible() && list->PanelContainer->isEnabled());
        QCOMPARE(list->Tag(), 0);
        // Starting a new entry at once shows that the cancelled date was dropped: the date edit
        // starts empty.
        QVERIFY(RecordActions::start(list.get(), list->DataSetInsert1));
        QCOMPARE(record->wwCalendarEdit->text(), QString());
        QVERIFY(RecordActions::press(list.get(), record->ButtonCancelar));
        // Neither Esc nor Cancelar produced a box, a message or a cloud row.
        QCOMPARE(boxes.join(QLatin1Char('|')), QString());
        QCOMPARE(user.module().messages(), QStringList());
        QVERIFY(user.cloudRows(QStringLiteral("DIARIO")).isEmpty());
    }

    // The record window opens with the focus in the first control of its tab: the first keys typed go there.
    void typingStartsInTheFirstControl_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("control");
        // Each row gives the list class and the object name of the edit that must take the first
        // keys typed into a new record.
        QTest::newRow("journal") << "TQDBFormListDiario" << "wwCalendarEdit";
        QTest::newRow("scheduled entries") << "TQDBFormListDiarioProgramado" << "wwComboEditPeriodicidad";
        QTest::newRow("accounts") << "TQDBFormListCuentas" << "DBEditCuenta";
        QTest::newRow("counterparties") << "TQDBFormListRemitentes" << "DBEditNombre";
    }
    void typingStartsInTheFirstControl()
    {
        QFETCH(QString, className);
        QFETCH(QString, control);
        EntityUser user;
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormList> list(user.open(className));
        QTRY_VERIFY(list->pFormEdit->parentWidget() == list.get());
        QVERIFY(RecordActions::start(list.get(), list->DataSetInsert1));
        // The keys go to the record window's handle and not to a widget, so they land wherever the
        // window put its focus on opening.
        QTest::keyClick(list->pFormEdit->windowHandle(), '1');
        QTest::keyClick(list->pFormEdit->windowHandle(), '2');
        QCOMPARE(list->pFormEdit->findChild<QLineEdit *>(control)->text(), QStringLiteral("12"));
    }

    // Enter on a button presses it: "Aceptar" writes the row, "Cancelar" leaves it.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("written");
        QTest::newRow("Aceptar") << "ButtonAceptar" << "Nueva";
        QTest::newRow("Cancelar") << "ButtonCancelar" << "";
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(QString, written);
        EntityUser user;
        QVERIFY(user.signedIn());
        // One account, so the edit action has a row to change the description of.
        user.addCloudRow(QStringLiteral("CUENTAS"), QStringLiteral("c1"), {{"ID_CUENTAS", "Banco"}});
        std::unique_ptr<TQDBFormList> list(user.open<TQDBFormListCuentas>());
        QTRY_VERIFY(list->pFormEdit->parentWidget() == list.get());
        QVERIFY(RecordActions::start(list.get(), list->DataSetEdit1));
        RecordActions::typeInto(list->pFormEdit->findChild<QLineEdit *>(QStringLiteral("wwEditDescripcion")), QStringLiteral("Nueva"));
        auto *pressed = list->pFormEdit->findChild<QAbstractButton *>(button);
        // Focus is placed on the button and awaited, so Return reaches it as the focused control.
        pressed->setFocus();
        QTRY_VERIFY(pressed->hasFocus());
        QTest::keyClick(pressed, Qt::Key_Return);
        QTRY_VERIFY(!list->pFormEdit->isVisible());
        QTRY_COMPARE(list->Tag(), 0);
        // Aceptar writes "Nueva"; Cancelar leaves the seeded row, which has no description, so
        // value() gives an empty text.
        QCOMPARE(user.cloudRows(QStringLiteral("CUENTAS")).value(0).value(QStringLiteral("Descripcion")), written);
    }

    // An amount or a date entered from the keyboard is selected, so that what is typed replaces it.
    void typingReplacesTheEnteredValue_data()
    {
        QTest::addColumn<QString>("from");   // the control Enter is pressed in; empty: the window's opening
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("written");
        // Enter in the accounts combo moves to the amount edit with its old value selected. Typing
        // "-63,21" replaces the 0 and is written as "-63.21". On opening, the date is selected the
        // same way.
        QTest::newRow("amount after Enter") << "wwComboEditCuentas" << "wwEditImporte" << "-63,21" << "Importe" << "-63.21";
        QTest::newRow("date on opening") << "" << "wwCalendarEdit" << "07/01/2027" << "Fecha" << "2027-01-07T00:00:00.000Z";
    }
    void typingReplacesTheEnteredValue()
    {
        QFETCH(QString, from);
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(QString, written);
        EntityUser user;
        QVERIFY(user.signedIn());
        // The seeded entry has a date and an amount of 0, so each row has a value in its control
        // to be replaced.
        user.addCloudRow(QStringLiteral("DIARIO"), QStringLiteral("j1"),
            {{"Fecha:Edm.DateTime", "2026-12-05T00:00:00.000Z"}, {"Importe:Edm.Double", "0.0"}});
        std::unique_ptr<TQDBFormListDiario> list(user.open<TQDBFormListDiario>());
        QTRY_VERIFY(list->pFormEdit->parentWidget() == list.get());
        QVERIFY(RecordActions::start(list.get(), list->DataSetEdit1));
        auto *target = list->pFormEdit->findChild<QLineEdit *>(control);
        // When `from` is given, Enter in that control must move focus to the target; otherwise the
        // target must hold focus as the window opens.
        if (!from.isEmpty()) {
            auto *previous = list->pFormEdit->findChild<QLineEdit *>(from);
            previous->setFocus();
            QTRY_VERIFY(previous->hasFocus());
            QTest::keyClick(previous, Qt::Key_Return);
        }
        // keyClicks adds to the selection, so this only gives the expected text when the old value
        // is selected and replaced.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClicks(target, typed);
        QVERIFY(RecordActions::press(list.get(), journalRecord(list.get())->ButtonAceptar));
        QCOMPARE(user.module().messages(), QStringList());
        QCOMPARE(user.cloudRows(QStringLiteral("DIARIO")).value(0).value(column), written);
    }

    // The scheduled entries open with the journal's pull and fields, and then work on their own table.
    void scheduledEntriesReuseTheJournal()
    {
        EntityUser user;
        QVERIFY(user.signedIn());
        TFDConnection *cache = user.cache();
        // Each table gets an extra text column with its own CAMPOS row: DIARIO gets "Propio" and
        // DIARIOPROGRAMADO gets "Plazo". The two then show which table's fields each part of the
        // window was built from.
        for (const QString &table : {QStringLiteral("DIARIO"), QStringLiteral("DIARIOPROGRAMADO")}) {
            const QString field = table == QLatin1String("DIARIO") ? QStringLiteral("Propio") : QStringLiteral("Plazo");
            cache->ExecSQL(QStringLiteral("ALTER TABLE %1 ADD COLUMN [%2] NVARCHAR(255)").arg(table, field));
            cache->ExecSQL(QStringLiteral("INSERT INTO CAMPOS (PartitionKey, RowKey, Tabla, Campo, Tipo, Etiqueta) "
                                          "VALUES (?, ?, ?, ?, 'Texto', ?)"),
                {user.user(), field, table, field, field});
        }
        // One cloud row in each table. What the cache holds after opening and after a refresh
        // shows which table each pull read.
        user.addCloudRow(QStringLiteral("DIARIO"), QStringLiteral("j1"), {{"CONCEPTOSDetalle", "Apunte"}});
        user.addCloudRow(QStringLiteral("DIARIOPROGRAMADO"), QStringLiteral("p1"), {{"CONCEPTOSDetalle", "Alquiler"}});
        const auto cached = [&](const QString &table) {
            return user.module().count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        };

        // On opening, only the journal is pulled: DIARIO holds 1 row and DIARIOPROGRAMADO 0.
        std::unique_ptr<TQDBFormListDiarioProgramado> list(user.open<TQDBFormListDiarioProgramado>());
        QCOMPARE(cached(QStringLiteral("DIARIO")), 1);
        QCOMPARE(cached(QStringLiteral("DIARIOPROGRAMADO")), 0);
        // The grid has the journal's field, and the record window has the scheduled table's.
        // Controls are named table plus field, as in DIARIOPROGRAMADOPlazo.
        QVERIFY(list->wwDataGrid->ColumnByFieldName(QStringLiteral("Propio")));
        QVERIFY(!list->wwDataGrid->ColumnByFieldName(QStringLiteral("Plazo")));
        QVERIFY(TForm::FindComponent(list->pFormEdit, QStringLiteral("DIARIOPROGRAMADOPlazo")));
        QVERIFY(!TForm::FindComponent(list->pFormEdit, QStringLiteral("DIARIOPropio")));
        QCOMPARE(list->wwDataGrid->ColumnByFieldName(QStringLiteral("ID_DIARIO"))->Title(), QStringLiteral("Id."));
        QCOMPARE(journalRecord(list.get())->LabelFecha->text(), QStringLiteral("Próxima fecha:"));

        // A refresh pulls the list's own table. After it, the cache and grid hold the scheduled
        // row "Alquiler".
        list->ActionRefrescar->trigger();
        EntityUser::caughtUp(list.get());
        QCOMPARE(cached(QStringLiteral("DIARIOPROGRAMADO")), 1);
        QCOMPARE(gridText(list->wwDataGrid, 0, QStringLiteral("CONCEPTOSDetalle")), QStringLiteral("Alquiler"));

        // A new scheduled entry is written to its own table, with the first id after the one there.
        TQDBFormDiario *record = journalRecord(list.get());
        QVERIFY(RecordActions::start(list.get(), list->DataSetInsert1));
        RecordActions::typeInto(record->wwEditDetalle, QStringLiteral("Seguro"));
        completeEntry(list.get());
        QVERIFY(RecordActions::press(list.get(), record->ButtonAceptar));
        // The new entry goes to DIARIOPROGRAMADO, which now has two cloud rows while the journal
        // still has one. Its key is 0001, the list's first id.
        QCOMPARE(user.cloudRows(QStringLiteral("DIARIOPROGRAMADO")).size(), 2);
        QCOMPARE(user.cloudRows(QStringLiteral("DIARIO")).size(), 1);
        QCOMPARE(user.module().count(QStringLiteral("SELECT COUNT(*) FROM DIARIOPROGRAMADO WHERE "
                                                     "CONCEPTOSDetalle = 'Seguro' AND ID_DIARIO = '0001'")),
            1);
    }

    // The concepts' type is shown as a green "Ingreso" or a red "Gasto"; the row keeps its sign.
    void conceptTypeDrawn_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("color");
        // Each row gives the stored sign, the text the grid shows, and its colour. An empty value
        // shows blank and uncoloured, and any other value shows as stored.
        QTest::newRow("income") << "+" << "Ingreso" << Green;
        QTest::newRow("expense") << "-" << "Gasto" << Red;
        QTest::newRow("empty") << "" << "" << QColor();
        QTest::newRow("other") << "x" << "x" << QColor();
    }
    void conceptTypeDrawn()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QColor, color);
        EntityUser user;
        QVERIFY(user.signedIn());
        // Inserted straight into the cache with ID_CONCEPTOS_BASE as the stored sign, so the list
        // shows it without a pull.
        user.cache()->ExecSQL(
            QStringLiteral("INSERT INTO CONCEPTOS (PartitionKey, RowKey, ID_CONCEPTOS_BASE, Concepto) VALUES (?, "
                           "'c1', ?, 'Luz')"),
            {user.user(), stored});
        std::unique_ptr<TQDBFormListConceptos> list(user.open<TQDBFormListConceptos>());
        TwwDataGrid *grid = list->wwDataGrid;
        const QModelIndex cell
            = grid->model()->index(0, grid->ColumnIndex(grid->ColumnByFieldName(QStringLiteral("ID_CONCEPTOS_BASE"))));
        QCOMPARE(cell.data().toString(), shown);
        QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), color);
        // The grid only changes how the value is drawn; the dataset keeps the stored "+", "-", ""
        // or "x".
        QCOMPARE(list->QueryMaster->FieldByName(QStringLiteral("ID_CONCEPTOS_BASE"))->AsString(), stored);
        QCOMPARE(gridText(grid, 0, QStringLiteral("Concepto")), QStringLiteral("Luz"));
    }

    // "Es un ingreso" shows whether the entry's concept marks income, and the user cannot change it.
    void incomeBoxFollowsTheEntry_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("income") << "+" << true;
        QTest::newRow("expense") << "-" << false;
        // A concept with no sign set shows the box ticked, as for income.
        QTest::newRow("not set") << "" << true;
    }
    void incomeBoxFollowsTheEntry()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        EntityUser user;
        QVERIFY(user.signedIn());
        user.addCloudRow(QStringLiteral("DIARIO"), QStringLiteral("r1"),
            {{"ID_CONCEPTOS_BASE", stored}, {"Fecha:Edm.DateTime", "2026-12-05T00:00:00.000Z"}, {"Importe:Edm.Double", "1.0"}});
        std::unique_ptr<TQDBFormListDiario> list(user.open<TQDBFormListDiario>());
        TQDBFormDiario *record = journalRecord(list.get());
        QVERIFY(RecordActions::start(list.get(), list->DataSetEdit1));
        // The box is offered only when creating, so it is hidden while editing.
        QVERIFY(!record->CheckBoxContinuo->isVisible());
        QCOMPARE(record->CheckBoxEsIngreso->isChecked(), ticked);
        QVERIFY(!record->CheckBoxEsIngreso->isEnabled());
        // The box is disabled, so a click leaves it as it was. Accepting the entry then writes
        // back the stored sign as it came.
        QTest::mouseClick(record->CheckBoxEsIngreso, Qt::LeftButton);
        QCOMPARE(record->CheckBoxEsIngreso->isChecked(), ticked);
        QVERIFY(RecordActions::press(list.get(), record->ButtonAceptar));
        QCOMPARE(user.cloudRows(QStringLiteral("DIARIO")).first().value(QStringLiteral("ID_CONCEPTOS_BASE")), stored);
    }

    // Each list action of the ribbon opens its list in a tab, with the template account's rows; its access is
    // read-only, so no record action is offered.
    void ribbonOpensTheLists()
    {
        MainWindow main;
        // The template account, whose sign-in makes all five lists' rows available.
        QVERIFY(main.signIn(QStringLiteral("tulp"), QStringLiteral("tulp")));
        const QList<QPair<QAction *, QString>> actions = {{main.form.ActionListDiario, "TQDBFormListDiario"},
            {main.form.ActionListRemitentes, "TQDBFormListRemitentes"},
            {main.form.ActionListConceptos, "TQDBFormListConceptos"},
            {main.form.ActionListDiarioProgramado, "TQDBFormListDiarioProgramado"},
            {main.form.ActionListCuentas, "TQDBFormListCuentas"}};
        // Each action must be enabled and open a tab whose text is the action's, holding a list of
        // the expected class with at least one row.
        for (const auto &[action, className] : actions) {
            QVERIFY2(action->isEnabled(), qPrintable(className));
            main.clickRibbon(action);
            TQDBFormList *list = main.activeList();
            QVERIFY2(list, qPrintable(className));
            QCOMPARE(QString::fromLatin1(list->metaObject()->className()), className);
            const int tab = main.form.TabControlContainer->currentIndex();
            QCOMPARE(main.form.TabControlContainer->tabText(tab), action->text());
            QVERIFY2(list->QueryMaster->RecordCount() > 0, qPrintable(className));
            // Export becomes enabled once the list is in place. The record actions stay disabled
            // because the template account's access is read-only.
            QTRY_VERIFY(list->SpeedButtonExportar->isEnabled());
            for (QAction *record : {list->DataSetInsert1, list->DataSetEdit1, list->DataSetCopy, list->DataSetDelete1})
                QVERIFY2(!record->isEnabled(), qPrintable(className + QLatin1Char(' ') + record->objectName()));
        }
        // One tab per action, since each click opened a new one.
        QCOMPARE(main.form.TabControlContainer->count(), actions.size());
        // Only the list in the active tab has its actions.
        main.form.TabControlContainer->setCurrentIndex(0);
        QTRY_VERIFY(main.activeList()->SpeedButtonExportar->isEnabled());
        for (int i = 1; i < actions.size(); ++i) {
            auto *tab = qobject_cast<TTabItem *>(main.form.TabControlContainer->widget(i));
            QVERIFY(!qobject_cast<TQDBFormList *>(tab->TagObject.data())->SpeedButtonExportar->isEnabled());
        }
    }

    // A journal entry made from the ribbon through the record window reaches the cloud and the cache; its
    // list's tab does not close while the next entry is being written.
    void journalEntryFromTheRibbon()
    {
        // The user is made without a module of its own, so the main window's sign-in is the only
        // session.
        EntityUser user(false);
        MainWindow main;
        QVERIFY(main.signIn(user.user(), QStringLiteral("pw")));
        main.clickRibbon(main.form.ActionListDiario);
        auto *list = qobject_cast<TQDBFormListDiario *>(main.activeList());
        QVERIFY(list);
        // The record window is ready once the list has taken it as a child; the insert action is
        // enabled only after that.
        QTRY_VERIFY(list->pFormEdit->parentWidget() == list);
        TQDBFormDiario *record = journalRecord(list);

        QTRY_VERIFY(list->DataSetInsert1->isEnabled());
        QVERIFY(RecordActions::start(list, list->DataSetInsert1));
        // The record title is the list's caption followed by " » Crear".
        QCOMPARE(record->windowTitle(), QStringLiteral("Mi diario contable » Crear"));
        RecordActions::typeInto(record->wwCalendarEdit, QStringLiteral("05/12/2026"));
        RecordActions::typeInto(record->wwComboEditRemitentes, QStringLiteral("Panadería Sol"));
        RecordActions::typeInto(record->wwComboEditConceptos, QStringLiteral("Pan"));
        RecordActions::typeInto(record->wwEditDetalle, QStringLiteral("Barra y bollos"));
        RecordActions::typeInto(record->wwComboEditCuentas, QStringLiteral("Caja"));
        RecordActions::typeInto(record->wwEditImporte, QStringLiteral("-3,75"));
        // The entry is accepted with the mouse, as a user would. The cloud write is then awaited
        // below, not assumed.
        QTest::mouseClick(record->ButtonAceptar, Qt::LeftButton);

        QTRY_COMPARE(user.cloudRows(QStringLiteral("DIARIO")).size(), 1);
        const CloudRow entry = user.cloudRows(QStringLiteral("DIARIO")).first();
        // The typed date and amount are stored in the cloud's formats: an ISO date at midnight UTC
        // and "-3.75".
        QCOMPARE(entry.value(QStringLiteral("Fecha")), QStringLiteral("2026-12-05T00:00:00.000Z"));
        QCOMPARE(entry.value(QStringLiteral("REMITENTESNombre")), QStringLiteral("Panadería Sol"));
        QCOMPARE(entry.value(QStringLiteral("CONCEPTOSConcepto")), QStringLiteral("Pan"));
        QCOMPARE(entry.value(QStringLiteral("CONCEPTOSDetalle")), QStringLiteral("Barra y bollos"));
        QCOMPARE(entry.value(QStringLiteral("ID_CUENTAS")), QStringLiteral("Caja"));
        QCOMPARE(entry.value(QStringLiteral("Importe")), QStringLiteral("-3.75"));
        // The journal gives no key of its own to the first entry.
        QCOMPARE(entry.value(QStringLiteral("ID_DIARIO")), QString());
        // The cache row stores the date as "2026-12-05" and the amount as a number, so the SQL
        // compares -3.75 directly.
        QCOMPARE(main.module.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO WHERE Fecha = '2026-12-05' AND "
                                                  "REMITENTESNombre = 'Panadería Sol' AND Importe = -3.75")),
            1);
        QCOMPARE(gridText(list->wwDataGrid, 0, QStringLiteral("CONCEPTOSDetalle")), QStringLiteral("Barra y bollos"));
        TwwColumn *importe = list->wwDataGrid->ColumnByFieldName(QStringLiteral("Importe"));
        // The footer now totals the one entry: -3,75 €, red because it is not above zero.
        QCOMPARE(importe->FooterValue(), QStringLiteral("-3,75 €"));
        QCOMPARE(list->wwDataGrid->FooterFontColor(), Red);

        // "Crear otro apunte" offers the next entry; its tab stays while it is open.
        QTRY_VERIFY(record->isVisible());
        RecordActions::typeInto(record->wwEditDetalle, QStringLiteral("A medias"));
        // Closing the tab while an entry is half typed is refused with one message. The tab, the
        // window and the typed detail all stay.
        main.closeActiveTab();
        QCOMPARE(main.form.TabControlContainer->count(), 1);
        QCOMPARE(main.module.messages().size(), 1);
        QVERIFY(record->isVisible());
        QCOMPARE(record->wwEditDetalle->text(), QStringLiteral("A medias"));
        QVERIFY(RecordActions::press(list, record->ButtonCancelar));
        // A guarded pointer shows that closing the tab once the record window is cancelled deletes
        // the list.
        QPointer<TQDBFormList> closing = list;
        main.closeActiveTab();
        QTRY_COMPARE(main.form.TabControlContainer->count(), 0);
        QVERIFY(closing.isNull());
        // The cancelled second entry added nothing to the cloud.
        QCOMPARE(user.cloudRows(QStringLiteral("DIARIO")).size(), 1);
    }

    // The template account's list scripts compile in every list and answer the record window's events.
    void templateScriptsRun_data()
    {
        QTest::addColumn<QString>("className");
        // One row per list class, named after it.
        for (const char *name : {"TQDBFormListDiario", "TQDBFormListDiarioProgramado", "TQDBFormListConceptos",
                 "TQDBFormListRemitentes", "TQDBFormListCuentas"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void templateScriptsRun()
    {
        QFETCH(QString, className);
        EntityUser user;
        QVERIFY(user.signedIn());
        // Only the template's scripts are copied, so each list compiles the template script for
        // its table.
        user.copyTemplateRows({QStringLiteral("SCRIPTS")});
        std::unique_ptr<TQDBFormList> list(user.open(className));
        // The record window opened in create mode and its script answered the open event.
        QVERIFY(user.startNewRowWithScript(list.get()));
        auto *cancel
            = qobject_cast<QAbstractButton *>(TForm::FindComponent(list->pFormEdit, QStringLiteral("ButtonCancelar")));
        QVERIFY(cancel);
        QVERIFY(RecordActions::press(list.get(), cancel));
        // Compiling and running the script produced no message.
        QCOMPARE(user.module().messages(), QStringList());
    }

    // The journal's script completes an entry from the counterparty and the concept typed by name.
    void journalScriptCompletesTheEntry_data()
    {
        QTest::addColumn<QString>("remitente");
        QTest::addColumn<QString>("concepto");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<double>("amount");
        // Each row gives the typed counterparty and concept by name, the expected values of
        // ID_REMITENTES, CONCEPTOSConcepto, ID_CONCEPTOS, ID_CONCEPTOS_BASE, CONCEPTOSDetalle and
        // ID_CUENTAS, and the written amount. A typed concept is kept over the counterparty's
        // usual one.
        QTest::newRow("counterparty brings its usual operation")
            << "Inmobiliaria Centro" << ""
            << QStringList{"00005", "Alquiler", "00003", "-", "Alquiler de la vivienda", "Banco"} << -650.0;
        QTest::newRow("concept typed keeps it")
            << "Supermercados del Barrio" << "Restaurante"
            << QStringList{"00002", "Restaurante", "00007", "-", "Comidas fuera de casa", "Tarjeta"} << 0.0;
        QTest::newRow("income concept") << "" << "Nómina"
                                        << QStringList{"", "Nómina", "00001", "+", "Nómina mensual", ""} << 0.0;
        QTest::newRow("unknown names bring no keys")
            << "Nadie" << "Nada" << QStringList{"", "Nada", "", "", "", ""} << 0.0;
    }
    void journalScriptCompletesTheEntry()
    {
        QFETCH(QString, remitente);
        QFETCH(QString, concepto);
        QFETCH(QStringList, expected);
        QFETCH(double, amount);
        EntityUser user;
        QVERIFY(user.signedIn());
        // The script needs the template's counterparties and concepts in the cache to find keys by
        // name.
        user.copyTemplateRows({QStringLiteral("SCRIPTS"), QStringLiteral("REMITENTES"), QStringLiteral("CONCEPTOS")});
        std::unique_ptr<TQDBFormListDiario> list(user.open<TQDBFormListDiario>());
        TQDBFormDiario *record = journalRecord(list.get());
        QVERIFY(user.startNewRowWithScript(list.get()));
        // The concept is typed before the counterparty. Each time, typing into the detail edit
        // follows, and the wait is for the script to answer with the field it handled before the
        // next step.
        if (!concepto.isEmpty()) {
            RecordActions::typeInto(record->wwComboEditConceptos, concepto);
            RecordActions::typeInto(record->wwEditDetalle, QString());
            QTRY_COMPARE(user.module()->vScriptResult.toString(), QStringLiteral("CONCEPTOSConcepto"));
        }
        if (!remitente.isEmpty()) {
            RecordActions::typeInto(record->wwComboEditRemitentes, remitente);
            RecordActions::typeInto(record->wwEditDetalle, QString());
            QTRY_COMPARE(user.module()->vScriptResult.toString(), QStringLiteral("REMITENTESNombre"));
        }
        // Only the date and, when none was filled, an amount of 0 are added. The row "counterparty
        // brings its usual operation" writes -650.
        completeEntry(list.get());
        QVERIFY(RecordActions::press(list.get(), record->ButtonAceptar));
        QCOMPARE(user.module().messages(), QStringList());
        const CloudRow entry = user.cloudRows(QStringLiteral("DIARIO")).value(0);
        QStringList written;
        for (const char *column : {"ID_REMITENTES", "CONCEPTOSConcepto", "ID_CONCEPTOS", "ID_CONCEPTOS_BASE",
                 "CONCEPTOSDetalle", "ID_CUENTAS"})
            written << entry.value(QLatin1String(column));
        QCOMPARE(written, expected);
        QCOMPARE(entry.value(QStringLiteral("Importe")).toDouble(), amount);
        // The income box is ticked unless ID_CONCEPTOS_BASE is "-". An empty base ("unknown
        // names") leaves it ticked.
        QCOMPARE(record->CheckBoxEsIngreso->isChecked(), expected.at(3) != QLatin1String("-"));
    }

    // The other lists' scripts keep the row they write consistent.
    void listScriptsKeepTheRowConsistent_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("written");
        // Each row gives the list, the control acted on, what is typed, and the table, column and
        // value written. An empty control means the new row is accepted untouched.
        QTest::newRow("concept marked as income")
            << "TQDBFormListConceptos" << "CheckBoxEsIngreso" << "" << "CONCEPTOS" << "ID_CONCEPTOS_BASE" << "+";
        QTest::newRow("concept left unmarked")
            << "TQDBFormListConceptos" << "" << "" << "CONCEPTOS" << "ID_CONCEPTOS_BASE" << "-";
        QTest::newRow("account key without blanks")
            << "TQDBFormListCuentas" << "DBEditCuenta" << " Caja " << "CUENTAS" << "ID_CUENTAS" << "Caja";
        QTest::newRow("usual concept of a counterparty") << "TQDBFormListRemitentes" << "wwComboEditConceptos"
                                                         << "Luz" << "REMITENTES" << "ID_CONCEPTOS" << "00004";
    }
    void listScriptsKeepTheRowConsistent()
    {
        QFETCH(QString, className);
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, written);
        EntityUser user;
        QVERIFY(user.signedIn());
        // The concepts are copied as well so the counterparty's "Luz" can be matched to its key.
        user.copyTemplateRows({QStringLiteral("SCRIPTS"), QStringLiteral("CONCEPTOS")});
        std::unique_ptr<TQDBFormList> list(user.open(className));
        QVERIFY(user.startNewRowWithScript(list.get()));
        if (!control.isEmpty()) {
            // A line edit is typed into and any other control (the checkbox) is clicked. Tab then
            // leaves it, so its change reaches the script.
            auto *widget = qobject_cast<QWidget *>(TForm::FindComponent(list->pFormEdit, control));
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                RecordActions::typeInto(edit, typed);
            else
                QTest::mouseClick(widget, Qt::LeftButton);
            QTest::keyClick(widget, Qt::Key_Tab);
            // The script's "DataChange" answers the field it handled.
            QTRY_COMPARE(user.module()->vScriptResult.toString(), dynamic_cast<TDataControl *>(widget)->DataField());
        }
        auto *accept
            = qobject_cast<QAbstractButton *>(TForm::FindComponent(list->pFormEdit, QStringLiteral("ButtonAceptar")));
        QVERIFY(RecordActions::press(list.get(), accept));
        QCOMPARE(user.module().messages(), QStringList());
        // For example, " Caja " typed as the account key is written as "Caja", and an unticked
        // concept is written with the base "-".
        QCOMPARE(user.cloudRows(table).value(0).value(column), written);
    }

    // A search button of the journal's record window opens the counterparty or concept list as a selection
    // pop-up through the template script; the chosen row fills the entry.
    void searchButtonsChooseFromAList_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("popUpClass");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("expected");
        // Each row gives the combo, the list class the pop-up must be, the key field, the key
        // chosen and the expected ID_REMITENTES, REMITENTESNombre, ID_CONCEPTOS,
        // CONCEPTOSConcepto, ID_CONCEPTOS_BASE, ID_CUENTAS and Importe.
        QTest::newRow("counterparty")
            << "wwComboEditRemitentes" << "TQDBFormListRemitentes" << "ID_REMITENTES" << "00005"
            << QStringList{"00005", "Inmobiliaria Centro", "00003", "Alquiler", "-", "Banco", "-650"};
        QTest::newRow("concept") << "wwComboEditConceptos" << "TQDBFormListConceptos" << "ID_CONCEPTOS" << "00001"
                                 << QStringList{"", "", "00001", "Nómina", "+", "", ""};
    }
    void searchButtonsChooseFromAList()
    {
        QFETCH(QString, combo);
        QFETCH(QString, popUpClass);
        QFETCH(QString, keyField);
        QFETCH(QString, chosen);
        QFETCH(QStringList, expected);
        EntityUser user;
        QVERIFY(user.signedIn());
        user.copyTemplateRows({QStringLiteral("SCRIPTS"), QStringLiteral("REMITENTES"), QStringLiteral("CONCEPTOS")});
        std::unique_ptr<TQDBFormListDiario> list(user.open<TQDBFormListDiario>());
        TQDBFormDiario *record = journalRecord(list.get());
        QVERIFY(user.startNewRowWithScript(list.get()));

        QPointer<TQDBFormList> popUp;
        QString shownClass;
        // The pop-up is modal, so this timer, started before the button is triggered, polls every
        // 20 ms for it. It then stops, moves to the chosen key and triggers the selection.
        QTimer choose;
        connect(&choose, &QTimer::timeout, [&] {
            auto *shown = qobject_cast<TQDBFormList *>(QApplication::activeModalWidget());
            // Ticks before the pop-up appears do nothing.
            if (!shown)
                return;
            choose.stop();
            popUp = shown;
            shownClass = QString::fromLatin1(shown->metaObject()->className());
            shown->QueryMaster->Locate(keyField, chosen);
            shown->ActionSeleccionar->trigger();
        });
        choose.start(20);
        auto *edit = qobject_cast<TwwComboEdit *>(TForm::FindComponent(record, combo));
        // The first of the combo's search buttons is the one the script handles.
        edit->findChildren<TSearchEditButton *>().constFirst()->trigger();
        // The class seen on the pop-up is compared only after the trigger has returned control and
        // the timer has recorded it.
        QTRY_COMPARE(shownClass, popUpClass);
        // Freed once closed.
        QTRY_VERIFY(popUp.isNull());
        QTRY_COMPARE(list->ClientDataSetMaster->FieldByName(keyField)->AsString(), chosen);

        QStringList filled;
        for (const char *column : {"ID_REMITENTES", "REMITENTESNombre", "ID_CONCEPTOS", "CONCEPTOSConcepto",
                 "ID_CONCEPTOS_BASE", "ID_CUENTAS", "Importe"})
            filled << list->ClientDataSetMaster->FieldByName(QLatin1String(column))->AsString();
        QCOMPARE(filled, expected);
        // The combo shows the chosen row's name: REMITENTESNombre, at index 1 for counterparties,
        // or CONCEPTOSConcepto, at index 3 for concepts.
        QCOMPARE(edit->text(), filled.at(combo == QLatin1String("wwComboEditRemitentes") ? 1 : 3));
        completeEntry(list.get());
        QVERIFY(RecordActions::press(list.get(), record->ButtonAceptar));
        // The chosen key reaches the cloud unchanged with the written entry.
        QCOMPARE(user.cloudRows(QStringLiteral("DIARIO")).value(0).value(keyField), chosen);
        QCOMPARE(user.module().messages(), QStringList());
    }
};

// QTEST_MAIN builds the QApplication that the windows need and runs every slot of
// TestEntityWindows.
QTEST_MAIN(TestEntityWindows)
#include "tst_entitywindows.moc"
