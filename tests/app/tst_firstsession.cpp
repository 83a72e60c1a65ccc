/*
 * Drives a new account's first session through the program's own windows. initTestCase creates the
 * account in the sign-in window and waits for the login timer to stop. Each slot then triggers a
 * ribbon action on the shared main form and checks what the windows it opens show. The temporary
 * data folder, the data module fixture, the main form and the account address live for the whole
 * case, so every slot relies on initTestCase having signed the new user in. openList is the common
 * path to a list window: trigger the action, take the current tab, and wait until its record
 * window is in place and inserting is enabled.
 */
#include "CloudTestEnvironment.h"
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "LocalCloudStore.h"
#include "Main.h"
#include "MainWindowSignIn.h"
#include "MemoryCredentialStore.h"
#include "RecordActions.h"
#include "ShownWindow.h"
#include "TButton.h"
#include "TCheckBox.h"
#include "THtPanel.h"
#include "TTabControl.h"
#include "TTabItem.h"
#include "TwwCalendarEdit.h"
#include "TwwComboEdit.h"
#include "TwwDataGrid.h"
#include "TwwEdit.h"
#include "UnitFormInforme.h"
#include "UnitFormPreview.h"
#include "UnitQDBFormDiario.h"
#include "UnitQDBFormDiarioProgramado.h"
#include "UnitQDBFormListDiario.h"
#include "WindowClasses.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// A new account's first session, driven through the program's windows: the account is made in the sign-in
// window and its starting rows are in use at once.
class TestFirstSession : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    // Address of the account created in initTestCase; reportsRender expects it in reports that
    // name the account.
    QString m_user;
    // Built on the temporary folder's path in initTestCase; cleanupTestCase resets the form first
    // and this fixture after it.
    std::unique_ptr<DataModuleFixture> m_module;
    // Main window whose actions every slot triggers; it gets a MemoryCredentialStore, so sign-in
    // credentials are held in memory for the run.
    std::unique_ptr<TMainForm> m_form;

    // The list the action opens, once its record window is in place; none when that does not come.
    TQDBFormList *openList(QAction *action)
    {
        // The action opens its list as the current tab of TabControlContainer, and that tab's
        // TagObject carries the list window.
        action->trigger();
        auto *tab = qobject_cast<TTabItem *>(m_form->TabControlContainer->currentWidget());
        // Either cast can fail, for example when the action opens no tab or the tab carries
        // another kind of object; list is then null.
        auto *list = tab ? qobject_cast<TQDBFormList *>(tab->TagObject.data()) : nullptr;
        // The lambda dereferences list, but it only runs after the null check on the return line
        // has passed, because && short-circuits. Ready means the record window has been reparented
        // into the list and the insert action is enabled, so RecordActions can start a row.
        const auto ready = [&] { return list->pFormEdit->parentWidget() == list && list->DataSetInsert1->isEnabled(); };
        // qWaitFor polls with its default timeout; a list that never becomes ready gives nullptr,
        // which every caller rejects with QVERIFY.
        return list && QTest::qWaitFor(ready) ? list : nullptr;
    }

private slots:
    void initTestCase()
    {
        // Widget classes and window classes are registered before any window is built, since the
        // main form and its lists create them by class.
        DataModuleWidgets::Register();
        // Test mode sends QStandardPaths to test locations, so the run does not touch the user's
        // own application data.
        QStandardPaths::setTestModeEnabled(true);
        // Without a configured local cloud store, the whole case stops here and shows the store's
        // own explanation.
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        // Spanish locale, so typed dates read as dd/MM/yyyy and amounts show with a decimal comma
        // and the euro sign, as moneyKeepsItsDecimals expects.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        RegisterWindowClasses();
        CloudTestEnvironment::ensureTemplate();
        m_module = std::make_unique<DataModuleFixture>(m_data.path());
        m_form = std::make_unique<TMainForm>(std::make_unique<MemoryCredentialStore>());
        // uniqueName gives each run a fresh address, so accounts from earlier runs in the shared
        // store do not collide with this one.
        m_user = LocalCloudStore::uniqueName(QStringLiteral("nueva")) + QStringLiteral("@correo.es");
        QVERIFY(MainWindowSignIn::createAccount(*m_form, m_user, QStringLiteral("clave")));
        // Creating the account finishes asynchronously. The wait lasts until TimerLogin stops, for
        // up to 120000 ms, and only then is the module's sWLUser compared with the new address.
        QVERIFY(QTest::qWaitFor([&] { return !m_form->TimerLogin->isActive(); }, 120000));
        QCOMPARE((*m_module)->sWLUser, m_user);
    }

    void cleanupTestCase()
    {
        m_form.reset();
        m_module.reset();
    }

    // Each report of the ribbon opens its parameter window and renders; one that names the account names
    // the new user, never the template.
    void reportsRender_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("named");
        // named: whether the rendered HTML must contain the user's address. The journal report
        // must contain it; the two charts must not.
        QTest::newRow("Informe del diario") << "ActionInformeDiario" << true;
        QTest::newRow("Gráfico del diario") << "ActionInformeGrafico" << false;
        QTest::newRow("Gráfico del diario detallado") << "ActionInformeGraficoTerceros" << false;
    }
    void reportsRender()
    {
        QFETCH(QString, action);
        QFETCH(bool, named);
        m_form->findChild<QAction *>(action)->trigger();
        // A QPointer, so closing the window can be observed later: it becomes null once the
        // parameter window is deleted.
        QPointer<TQFormInforme> parameters = QFormInforme.data();
        QVERIFY(parameters && parameters->isVisible());
        parameters->ButtonOk->click();
        TFormPreview *report = ShownWindow<TFormPreview>();
        QVERIFY(report);
        // Rendering is asynchronous, so the HTML is only read once the panel reports it has
        // loaded.
        QTRY_VERIFY(report->HtPanelReport->isLoaded());
        const QString html = report->HtPanelReport->HTML();
        // On failure, the first 2000 characters of the HTML are printed to show the report's error
        // text.
        QVERIFY2(!html.contains(QLatin1String("Error en el informe")), qPrintable(html.left(2000)));
        QCOMPARE(html.contains(m_user), named);
        QVERIFY(!html.contains(QLatin1String("Cuenta de plantilla")));
        // Rendering must not raise any module message; the expected value is an empty list.
        QCOMPARE(m_module->messages(), QStringList());
        report->close();
        parameters->close();
        // The next data row opens a new parameter window through the same action, so this one must
        // be gone before it starts.
        QTRY_VERIFY(parameters.isNull());
    }

    // A scheduled entry offers the periodicity words.
    void periodicityWordsListed()
    {
        TQDBFormList *list = openList(m_form->ActionListDiarioProgramado);
        QVERIFY(list);
        auto *record = qobject_cast<TQDBFormDiarioProgramado *>(list->pFormEdit.data());
        QVERIFY(RecordActions::start(list, list->DataSetInsert1));
        // Starting an insert puts the focus on the periodicity combo; the drop-down is opened only
        // after that.
        QTRY_VERIFY(record->wwComboEditPeriodicidad->hasFocus());
        record->wwComboEditPeriodicidad->DropDown();
        // The items are read while the list is dropped down; each word is looked up, and the whole
        // list is printed joined by "|" when a word is missing.
        const QStringList words = record->wwComboEditPeriodicidad->Items();
        for (const char *word : {"Semanal", "Quincenal", "Mensual", "Bimensual", "Trimestral", "Semestral", "Anual"})
            QVERIFY2(words.contains(QLatin1String(word)), qPrintable(words.join(QLatin1Char('|'))));
        record->wwComboEditPeriodicidad->CloseUp();
        // Cancelar leaves the scheduled entry unsaved, so this slot adds no row.
        QVERIFY(RecordActions::press(list, record->ButtonCancelar));
    }

    // An amount keeps its cents in the journal's grid and footer.
    void moneyKeepsItsDecimals()
    {
        auto *list = qobject_cast<TQDBFormListDiario *>(openList(m_form->ActionListDiario));
        QVERIFY(list);
        auto *record = qobject_cast<TQDBFormDiario *>(list->pFormEdit.data());
        record->CheckBoxContinuo->setChecked(false);
        QVERIFY(RecordActions::start(list, list->DataSetInsert1));
        RecordActions::typeInto(record->wwCalendarEdit, QStringLiteral("05/12/2026"));
        RecordActions::typeInto(record->wwEditImporte, QStringLiteral("-45,30"));
        QVERIFY(RecordActions::press(list, record->ButtonAceptar));
        QCOMPARE(m_module->messages(), QStringList());
        TwwDataGrid *grid = list->wwDataGrid;
        TwwColumn *importe = grid->ColumnByFieldName(QStringLiteral("Importe"));
        // Under the Spanish locale, the grid's first row and the Importe footer must both read
        // "-45,30 €". A lost cent would show as "-45,3 €" and a rounded one as "-45 €".
        QCOMPARE(grid->model()->index(0, grid->ColumnIndex(importe)).data().toString(), QStringLiteral("-45,30 €"));
        QCOMPARE(importe->FooterValue(), QStringLiteral("-45,30 €"));
    }
};

QTEST_MAIN(TestFirstSession)
#include "tst_firstsession.moc"
