#include "CloudTestEnvironment.h"
#include "DataModuleWidgets.h"
#include "FaultProxy.h"
#include "IniFile.h"
#include "ListWindowTestHelpers.h"
#include "LocalCloudStore.h"
#include "TButton.h"
#include "TClientDataSet.h"
#include "TFDConnection.h"
#include "TFDTable.h"
#include "TFormRegistry.h"
#include "TMessageBox.h"
#include "TQDBFormListPrueba.h"
#include "TQDBFormPrueba.h"
#include "ScriptEngine.h"
#include "TQScript.h"
#include "TSpeedButton.h"
#include "TStringList.h"
#include "TTabControl.h"
#include "TableClient.h"
#include "TwwEdit.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QTest>
#include <QTimer>

namespace {
TQDBFormPrueba *recordOf(TQDBFormList *list)
{
    return static_cast<TQDBFormPrueba *>(list->pFormEdit.data());
}

// Runs a record action and waits until its record window is shown and active.
bool startAction(TQDBFormList *list, QAction *action)
{
    action->trigger();
    return QTest::qWaitForWindowActive(recordOf(list));
}

// Waits until the list has loaded its script and the pulls it started have ended.
bool pullsEnded(TQDBFormList *list)
{
    return QTest::qWaitFor([list] {
        return !list->TimerAfterCreate->isActive() && !DataModuleMain->PullPending(list->sTabla)
               && !DataModuleMain->PullPending(QStringLiteral("SCRIPTS")) && !DataModuleMain->PullPending(QStringLiteral("CAMPOS"));
    });
}

void typeInto(TwwEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Presses a button of the record window and waits until it has closed and handed the row back.
bool press(TQDBFormList *list, TButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    return QTest::qWaitFor([&] { return !recordOf(list)->isVisible() && list->PanelContainer->isEnabled(); });
}

const QString Script = QStringLiteral(
    "function DataChange(s: String): String; begin qMsg('DataChange:' + s, 1); Result := s; end;\n"
    "function FormShow(s: String): String; begin qMsg('FormShow:' + s, 1); Result := s; end;\n"
    "function FormCloseQuery(s: String): String; begin qMsg('FormCloseQuery:' + s, 1); Result := s; end;\n"
    "function Eco(s: String): String; begin qMsg('Eco:' + s, 1); Result := s; end;\n"
    "function Bucle(s: String): String; begin while True do ; Result := s; end;\n");

// The account "C9" / "Nueva" that another device wrote to the cloud.
bool addAccountElsewhere(const SignedInUser &user)
{
    CloudRow other;
    other.setColumn(QStringLiteral("PartitionKey"), user.user());
    other.setColumn(QStringLiteral("RowKey"), QStringLiteral("r9"));
    other.setColumn(QStringLiteral("ID_CUENTAS"), QStringLiteral("C9"));
    other.setColumn(QStringLiteral("Descripcion"), QStringLiteral("Nueva"));
    return TableClient(LocalCloudStore::settings()).insertEntity(QStringLiteral("CUENTAS"), other);
}

void addScript(SignedInUser &user)
{
    user.module()->FDConnectionLocal->ExecSQL(
        QStringLiteral("INSERT INTO SCRIPTS (PartitionKey, RowKey, Nombre, Script) VALUES (?, 'script', "
                       "'QDBFormListPrueba.tms', ?)"),
        {user.user(), Script});
}
}

class TestListWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        QVERIFY(TFormRegistry::IsRegistered(QStringLiteral("TQDBFormList")));
    }

    // Each record action is written to the cloud, then to the cache and the grid.
    void recordActions_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("accounts");
        QTest::newRow("create in an empty table takes the first id") << false << "DataSetInsert1"
                                                                     << "Banco"
                                                                     << " » Crear" << QStringList{"00001|Banco"};
        QTest::newRow("create takes the next id") << true << "DataSetInsert1"
                                                  << "Caja"
                                                  << " » Crear" << QStringList{"C1|Antes", "C2|Caja"};
        QTest::newRow("modify") << true << "DataSetEdit1"
                                << "Luego"
                                << " » Modificar" << QStringList{"C1|Luego"};
        QTest::newRow("copy keeps the key") << true << "DataSetCopy"
                                            << "Copia"
                                            << " » Crear" << QStringList{"C1|Antes", "C1|Copia"};
        QTest::newRow("delete") << true << "DataSetDelete1"
                                << ""
                                << " » Eliminar" << QStringList{};
    }
    void recordActions()
    {
        QFETCH(bool, seeded);
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        QFETCH(QStringList, accounts);
        SignedInUser user(seeded);
        QVERIFY(user.signedIn());
        QPointer<TQDBFormListPrueba> list = user.openList();
        list->show();
        TQDBFormPrueba *record = recordOf(list);
        QCOMPARE(SignedInUser::gridAccounts(list), seeded ? QStringList{"C1|Antes"} : QStringList{});

        QVERIFY(startAction(list, list->findChild<QAction *>(action)));
        QCOMPARE(record->windowTitle(), list->windowTitle() + caption);
        QVERIFY(!list->PanelContainer->isEnabled());
        QCOMPARE(record->wwEditDescripcion->isEnabled(), !typed.isEmpty());
        QVERIFY(record->ButtonAceptar->isEnabled());
        if (!typed.isEmpty())
            typeInto(record->wwEditDescripcion, typed);
        QVERIFY(press(list, record->ButtonAceptar));

        QCOMPARE(list->Tag(), 0);
        QCOMPARE(record->Tag(), 0);
        QCOMPARE(user.cloudAccounts(), accounts);
        QCOMPARE(user.cachedAccounts(), accounts);
        QCOMPARE(SignedInUser::gridAccounts(list), accounts);
        QVERIFY(user.module().messages().isEmpty());
        list->close();
        QTRY_VERIFY(list.isNull());
    }

    // Read-only access (the template account's) changes no row: the record actions, Enter on the grid, a
    // script's DataSetAction and the record window's "Aceptar" write nothing.
    void readOnlyAccessChangesNoRow()
    {
        SignedInUser user(true);
        QVERIFY(user.signedIn());
        user.module()->bEdit = false;
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        QTRY_VERIFY(list->SpeedButtonExportar->isEnabled());
        for (QAction *action : {list->DataSetInsert1, list->DataSetEdit1, list->DataSetCopy, list->DataSetDelete1})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        TQDBFormPrueba *record = recordOf(list.get());
        QTest::keyClick(list->wwDataGrid, Qt::Key_Return);
        QVERIFY(!list->DataSetAction(QStringLiteral("UPDATE")));
        QCoreApplication::processEvents();   // a record window queued to show would show now
        QVERIFY(!record->isVisible());
        QVERIFY(list->PanelContainer->isEnabled());

        // A record window shown some other way cannot accept; a row handed back accepted goes nowhere.
        record->show();
        QVERIFY(!record->ButtonAceptar->isEnabled());
        QVERIFY(record->ButtonCancelar->isEnabled());
        record->hide();
        list->setTag(2);
        record->setModalResult(TMessageBox::mrOk);
        QVERIFY(!list->qApplyUpdates());
        QCOMPARE(list->Tag(), 0);
        QCOMPARE(user.cloudAccounts(), QStringList{"C1|Antes"});
        QCOMPARE(user.cachedAccounts(), QStringList{"C1|Antes"});
    }

    // "Cancelar" writes nothing and gives the list back.
    void cancelWritesNothing()
    {
        SignedInUser user(true);
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QVERIFY(startAction(list.get(), list->DataSetEdit1));
        typeInto(recordOf(list.get())->wwEditDescripcion, QStringLiteral("Nunca"));
        QVERIFY(press(list.get(), recordOf(list.get())->ButtonCancelar));
        QCOMPARE(list->Tag(), 0);
        QCOMPARE(user.cloudAccounts(), QStringList{"C1|Antes"});
        QCOMPARE(user.cachedAccounts(), QStringList{"C1|Antes"});
    }

    // While its record window holds a row the list does not close, so what was typed is not lost.
    void closeRefusedWhileEditing()
    {
        SignedInUser user(true);
        QVERIFY(user.signedIn());
        QPointer<TQDBFormListPrueba> list = user.openList();
        TQDBFormPrueba *record = recordOf(list);
        QVERIFY(startAction(list, list->DataSetEdit1));
        typeInto(record->wwEditDescripcion, QStringLiteral("Escrito"));
        QVERIFY(!list->close());
        QCOMPARE(user.module().messages().size(), 1);
        QVERIFY(record->isVisible());
        QCOMPARE(record->wwEditDescripcion->text(), QStringLiteral("Escrito"));
        QVERIFY(press(list, record->ButtonAceptar));
        QCOMPARE(user.cloudAccounts(), QStringList{"C1|Escrito"});
        QVERIFY(list->close());
        QTRY_VERIFY(list.isNull());
    }

    // A write the cloud refuses or cannot receive changes nothing, tells the user and offers the row again.
    void failedWriteKeepsTheRow_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("store unreachable") << "unreachable";
        QTest::newRow("write refused") << "refused";
    }
    void failedWriteKeepsTheRow()
    {
        QFETCH(QString, failure);
        SignedInUser user(false);
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QVERIFY(pullsEnded(list.get()));
        TQDBFormPrueba *record = recordOf(list.get());
        QVERIFY(startAction(list.get(), list->DataSetInsert1));
        typeInto(record->wwEditDescripcion, QStringLiteral("Caja"));

        TDataModuleMain *module = user.module().module();
        const CloudSettings working = module->AzureConnectionInfo;
        if (failure == QLatin1String("unreachable"))
            module->AzureConnectionInfo.tableEndpoint = QStringLiteral("http://127.0.0.1:9/devstoreaccount1");
        else
            module->AzureConnectionInfo.accountKey = QStringLiteral("bm8gZXMgbGEgY2xhdmU=");
        QTest::mouseClick(record->ButtonAceptar, Qt::LeftButton);
        QTRY_COMPARE(user.module().messages().size(), 1);
        QVERIFY(user.module().messages().first().contains(QStringLiteral("No se ha cambiado nada")));
        QTRY_VERIFY(record->isVisible());
        QCOMPARE(list->Tag(), 1);
        QCOMPARE(record->Tag(), 1);
        QVERIFY(!list->PanelContainer->isEnabled());
        QCOMPARE(record->wwEditDescripcion->text(), QStringLiteral("Caja"));
        QCOMPARE(user.cachedAccounts(), QStringList{});
        QCOMPARE(SignedInUser::gridAccounts(list.get()), QStringList{});

        module->AzureConnectionInfo = working;
        QVERIFY(QTest::qWaitForWindowActive(record));
        QVERIFY(press(list.get(), record->ButtonAceptar));
        QCOMPARE(user.cloudAccounts(), QStringList{"00001|Caja"});
        QCOMPARE(user.cachedAccounts(), QStringList{"00001|Caja"});
        QCOMPARE(user.module().messages().size(), 1);
    }

    // A row another device changed or deleted after the record window opened is not overwritten: the user
    // is told, the list shows the row as it now is, and a change or deletion is offered again on it (a
    // change keeps what the user typed).
    void rowChangedOnAnotherDevice_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("otherDeletes");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("accounts");
        QTest::newRow("modify after a change") << "DataSetEdit1" << false << QStringList{"C9|Antes"} << QStringList{"C9|Mia"};
        QTest::newRow("delete after a change") << "DataSetDelete1" << false << QStringList{"C9|Antes"} << QStringList{};
        QTest::newRow("modify after a delete") << "DataSetEdit1" << true << QStringList{} << QStringList{};
    }
    void rowChangedOnAnotherDevice()
    {
        QFETCH(QString, action);
        QFETCH(bool, otherDeletes);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, accounts);
        SignedInUser user(true);
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        TQDBFormPrueba *record = recordOf(list.get());
        QVERIFY(startAction(list.get(), list->findChild<QAction *>(action)));
        CloudRow other;
        other.setColumn(QStringLiteral("PartitionKey"), user.user());
        other.setColumn(QStringLiteral("RowKey"), QStringLiteral("r1"));
        other.setColumn(QStringLiteral("ID_CUENTAS"), QStringLiteral("C9"));
        other.setColumn(QStringLiteral("Descripcion"), QStringLiteral("Antes"));
        if (otherDeletes)
            other.setColumn(QStringLiteral("Deleted"), QStringLiteral("true"), QStringLiteral("Edm.Boolean"));
        QVERIFY(TableClient(LocalCloudStore::settings()).updateEntity(QStringLiteral("CUENTAS"), other));
        const bool modify = action == QLatin1String("DataSetEdit1");
        if (modify)
            typeInto(record->wwEditDescripcion, QStringLiteral("Mia"));
        QTest::mouseClick(record->ButtonAceptar, Qt::LeftButton);

        QTRY_COMPARE(user.module().messages().size(), 1);
        const QString message = user.module().messages().first();
        QVERIFY2(message.startsWith(otherDeletes ? QStringLiteral("Otro dispositivo ha eliminado este registro")
                                                 : QStringLiteral("Otro dispositivo ha cambiado este registro")),
                 qPrintable(message));
        QTRY_COMPARE(SignedInUser::gridAccounts(list.get()), shown);
        QCOMPARE(user.cachedAccounts(), shown);
        QCOMPARE(user.cloudAccounts(), shown);
        if (otherDeletes) {
            QTRY_VERIFY(list->PanelContainer->isEnabled());
            QVERIFY(!record->isVisible());
            return;
        }
        QTRY_VERIFY(record->isVisible());
        QCOMPARE(record->wwEditDescripcion->text(), modify ? QStringLiteral("Mia") : QStringLiteral("Antes"));
        QVERIFY(QTest::qWaitForWindowActive(record));
        QVERIFY(press(list.get(), record->ButtonAceptar));
        QCOMPARE(user.cloudAccounts(), accounts);
        QCOMPARE(user.cachedAccounts(), accounts);
        QCOMPARE(SignedInUser::gridAccounts(list.get()), accounts);
        QCOMPARE(user.module().messages().size(), 1);
    }

    // "Crear" whose answer is lost writes the row once: a cut answer is settled at once; a store that stops
    // answering ends the wait with "not known" while the program keeps running, and accepting again
    // writes the same row under the same id.
    void createWithoutAnswer_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("answer cut") << false;
        QTest::newRow("store stops answering") << true;
    }
    void createWithoutAnswer()
    {
        QFETCH(bool, held);
        SignedInUser user(false);
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        TQDBFormPrueba *record = recordOf(list.get());
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        proxy.failAt("POST /devstoreaccount1/CUENTAS ", 1, held ? FaultProxy::Fault::Hold : FaultProxy::Fault::Reset);
        TDataModuleMain *module = user.module().module();
        module->AzureConnectionInfo.tableEndpoint = proxy.url();
        module->AzureConnectionInfo.requestTimeoutSeconds = 2;
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(20);

        QVERIFY(startAction(list.get(), list->DataSetInsert1));
        typeInto(record->wwEditDescripcion, QStringLiteral("Caja"));
        QTest::mouseClick(record->ButtonAceptar, Qt::LeftButton);
        if (held) {
            QTRY_COMPARE(user.module().messages().size(), 1);
            QVERIFY2(user.module().messages().first().startsWith(QStringLiteral("No se sabe si el registro se ha guardado")),
                     qPrintable(user.module().messages().first()));
            QVERIFY(ticks > 10);
            QTRY_VERIFY(record->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(record));
            QVERIFY(press(list.get(), record->ButtonAceptar));
        } else {
            QTRY_VERIFY(!record->isVisible() && list->PanelContainer->isEnabled());
        }
        QCOMPARE(user.module().messages().size(), held ? 1 : 0);
        QCOMPARE(proxy.requests("POST /devstoreaccount1/CUENTAS "), 2 - !held);
        QCOMPARE(user.cloudAccounts(), QStringList{"00001|Caja"});
        QCOMPARE(user.cachedAccounts(), QStringList{"00001|Caja"});
        QCOMPARE(SignedInUser::gridAccounts(list.get()), QStringList{"00001|Caja"});
    }

    // "Crear" whose answer and its check are both lost, then changed before it is accepted again, is not
    // written twice: the list shows the row the first attempt left, and accepting once more saves the
    // change over it.
    void createChangedAfterAnUnknownOutcome()
    {
        SignedInUser user(false);
        QVERIFY(user.signedIn());
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        TQDBFormPrueba *record = recordOf(list.get());
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        proxy.failAt("POST /devstoreaccount1/CUENTAS ", 1, FaultProxy::Fault::Reset);
        // The first read of the table asks whether the id is used; the second would settle the write.
        proxy.failAt("GET /devstoreaccount1/CUENTAS()", 2, FaultProxy::Fault::Reset);
        user.module()->AzureConnectionInfo.tableEndpoint = proxy.url();

        QVERIFY(startAction(list.get(), list->DataSetInsert1));
        typeInto(record->wwEditDescripcion, QStringLiteral("Caja"));
        QTest::mouseClick(record->ButtonAceptar, Qt::LeftButton);
        QTRY_COMPARE(user.module().messages().size(), 1);
        QVERIFY2(user.module().messages().first().startsWith(QStringLiteral("No se sabe si el registro se ha guardado")),
                 qPrintable(user.module().messages().first()));
        QCOMPARE(user.cloudAccounts(), QStringList{"00001|Caja"});

        QTRY_VERIFY(record->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(record));
        typeInto(record->wwEditDescripcion, QStringLiteral("Cajita"));
        QTest::mouseClick(record->ButtonAceptar, Qt::LeftButton);
        QTRY_COMPARE(user.module().messages().size(), 2);
        QVERIFY2(user.module().messages().last().startsWith(QStringLiteral("Un intento anterior ya había guardado este registro")),
                 qPrintable(user.module().messages().last()));
        QTRY_VERIFY(record->isVisible());
        QCOMPARE(record->wwEditDescripcion->text(), QStringLiteral("Cajita"));
        QCOMPARE(SignedInUser::gridAccounts(list.get()), QStringList{"00001|Caja"});
        QVERIFY(QTest::qWaitForWindowActive(record));
        QVERIFY(press(list.get(), record->ButtonAceptar));

        QCOMPARE(user.cloudAccounts(), QStringList{"00001|Cajita"});
        QCOMPARE(user.cachedAccounts(), QStringList{"00001|Cajita"});
        QCOMPARE(SignedInUser::gridAccounts(list.get()), QStringList{"00001|Cajita"});
        QCOMPARE(user.module().messages().size(), 2);
    }

    // A list whose pull the store is slow to answer shows the cache at once; the pull's rows follow when it
    // ends, once no record window is open, also in a second list of the table that does not ask again; a
    // list closed or a module gone meanwhile leaves nothing behind. A list opened while the sign-in's pull
    // of its table is held does not ask again either.
    void slowPullShowsTheCacheFirst_data()
    {
        QTest::addColumn<bool>("signingIn");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << false << "";
        QTest::newRow("record window open") << false << "edit";
        QTest::newRow("second list") << false << "second";
        QTest::newRow("list closed") << false << "close";
        QTest::newRow("module gone") << false << "sign out";
        QTest::newRow("sign-in's pull") << true << "";
        QTest::newRow("sign-in's pull, record window open") << true << "edit";
    }
    void slowPullShowsTheCacheFirst()
    {
        QFETCH(bool, signingIn);
        QFETCH(QString, meanwhile);
        // Made first, so that the module goes while the pull is held.
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        SignedInUser user(true);
        QVERIFY(user.signedIn());
        QVERIFY(addAccountElsewhere(user));
        proxy.failAt("GET /devstoreaccount1/CUENTAS()", 1, FaultProxy::Fault::Hold);
        TDataModuleMain *module = user.module().module();
        module->AzureConnectionInfo.tableEndpoint = proxy.url();
        if (signingIn)
            QVERIFY(module->Login(user.user(), QStringLiteral("pw"), user.user()));

        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QTRY_VERIFY(proxy.holding());
        QVERIFY(module->PullPending(QStringLiteral("CUENTAS")));
        const QStringList before{"C1|Antes"};
        const QStringList after{"C1|Antes", "C9|Nueva"};
        QCOMPARE(SignedInUser::gridAccounts(list.get()), before);
        if (meanwhile == QLatin1String("sign out"))
            return;
        if (meanwhile == QLatin1String("close"))
            list.reset();
        TQDBFormPrueba *record = list ? recordOf(list.get()) : nullptr;
        if (meanwhile == QLatin1String("edit"))
            QVERIFY(startAction(list.get(), list->DataSetEdit1));
        std::unique_ptr<TQDBFormListPrueba> second(meanwhile == QLatin1String("second") ? user.openList() : nullptr);
        if (second)
            QCOMPARE(SignedInUser::gridAccounts(second.get()), before);
        proxy.release();
        QTRY_VERIFY(!module->PullPending(QStringLiteral("CUENTAS")));
        QCOMPARE(user.cachedAccounts(), after);
        QCOMPARE(proxy.requests("GET /devstoreaccount1/CUENTAS()"), 1);
        if (second)
            QTRY_COMPARE(SignedInUser::gridAccounts(second.get()), after);
        if (!list)
            return;
        if (record->isVisible()) {
            QTest::qWait(300);
            QCOMPARE(SignedInUser::gridAccounts(list.get()), before);
            QVERIFY(press(list.get(), record->ButtonCancelar));
        }
        QTRY_COMPARE(SignedInUser::gridAccounts(list.get()), after);
        QVERIFY(user.module().messages().isEmpty());
    }

    // "Refrescar" shows every row, also once the pull it started brings its changes late; a search typed
    // while that pull goes on is the one its changes are shown in.
    void refreshAfterSearchShowsAllRows_data()
    {
        QTest::addColumn<QString>("searchBefore");
        QTest::addColumn<QString>("searchAfter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("search before Refrescar") << "Antes" << "" << QStringList{"C1|Antes", "C2|Otra", "C9|Nueva"};
        QTest::newRow("search typed while the pull goes on") << "" << "Nueva" << QStringList{"C9|Nueva"};
    }
    void refreshAfterSearchShowsAllRows()
    {
        QFETCH(QString, searchBefore);
        QFETCH(QString, searchAfter);
        QFETCH(QStringList, shown);
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        SignedInUser user(true);
        QVERIFY(user.signedIn());
        TDataModuleMain *module = user.module().module();
        module->FDConnectionLocal->ExecSQL(
            QStringLiteral("INSERT INTO CUENTAS (PartitionKey, RowKey, ID_CUENTAS, Descripcion) VALUES (?, 'r2', 'C2', 'Otra')"),
            {user.user()});
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QTRY_VERIFY(!module->PullPending(QStringLiteral("CUENTAS")));
        const auto search = [&list](const QString &text) {
            QTest::keyClicks(list->wwSearchBox, text);
            QTRY_VERIFY(!list->TimerDelaySearch->isActive());
        };
        if (!searchBefore.isEmpty())
            search(searchBefore);

        CloudRow other;
        other.setColumn(QStringLiteral("PartitionKey"), user.user());
        other.setColumn(QStringLiteral("RowKey"), QStringLiteral("r9"));
        other.setColumn(QStringLiteral("ID_CUENTAS"), QStringLiteral("C9"));
        other.setColumn(QStringLiteral("Descripcion"), QStringLiteral("Nueva"));
        QVERIFY(TableClient(LocalCloudStore::settings()).insertEntity(QStringLiteral("CUENTAS"), other));
        proxy.failAt("GET /devstoreaccount1/CUENTAS()", 1, FaultProxy::Fault::Hold);
        module->AzureConnectionInfo.tableEndpoint = proxy.url();
        list->ActionRefrescar->trigger();
        QTRY_VERIFY(proxy.holding());
        QCOMPARE(SignedInUser::gridAccounts(list.get()), (QStringList{"C1|Antes", "C2|Otra"}));
        if (!searchAfter.isEmpty())
            search(searchAfter);
        proxy.release();
        QTRY_VERIFY(!module->PullPending(QStringLiteral("CUENTAS")));
        QTRY_COMPARE(SignedInUser::gridAccounts(list.get()), shown);
        QVERIFY(user.module().messages().isEmpty());
    }

    // A list whose script pull the store is slow to answer compiles the cached script at once; the pulled
    // script replaces it when the pull ends, once no record window is open.
    void slowScriptPullCompilesTheCachedScript_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("nothing open") << false;
        QTest::newRow("record window open") << true;
    }
    void slowScriptPullCompilesTheCachedScript()
    {
        QFETCH(bool, editing);
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        SignedInUser user(true);
        QVERIFY(user.signedIn());
        addScript(user);
        const QString pulled = Script + QStringLiteral("function Nueva(s: String): String; begin Result := s; end;\n");
        CloudRow row;
        row.setColumn(QStringLiteral("PartitionKey"), user.user());
        row.setColumn(QStringLiteral("RowKey"), QStringLiteral("script"));
        row.setColumn(QStringLiteral("Nombre"), QStringLiteral("QDBFormListPrueba.tms"));
        row.setColumn(QStringLiteral("Script"), pulled);
        QVERIFY(TableClient(LocalCloudStore::settings()).insertEntity(QStringLiteral("SCRIPTS"), row));
        proxy.failAt("GET /devstoreaccount1/SCRIPTS()", 1, FaultProxy::Fault::Hold);
        user.module()->AzureConnectionInfo.tableEndpoint = proxy.url();

        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QTRY_VERIFY(proxy.holding());
        QTRY_VERIFY(list->qScript);
        QCOMPARE(list->qScript->FS()->source(), Script);
        QCOMPARE(SignedInUser::gridAccounts(list.get()), QStringList{"C1|Antes"});
        if (editing)
            QVERIFY(startAction(list.get(), list->DataSetEdit1));
        proxy.release();
        QTRY_VERIFY(!user.module()->PullPending(QStringLiteral("SCRIPTS")));
        if (editing) {
            QTest::qWait(300);
            QCOMPARE(list->qScript->FS()->source(), Script);
            QVERIFY(press(list.get(), recordOf(list.get())->ButtonCancelar));
        }
        QTRY_COMPARE(list->qScript->FS()->source(), pulled);
        QCOMPARE(proxy.requests("GET /devstoreaccount1/SCRIPTS()"), 1);
    }

    // A list whose pulls the store refuses, cuts or does not answer shows the cache, and the user is told
    // once, not once per pull or per "Refrescar"; once the store answers again, "Refrescar" brings the rows.
    void failedPullIsToldOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("store refuses") << "refuse";
        QTest::newRow("answer cut") << "cut";
        QTest::newRow("store does not answer") << "hold";
    }
    void failedPullIsToldOnce()
    {
        QFETCH(QString, fault);
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        SignedInUser user(true);
        QVERIFY(user.signedIn());
        QVERIFY(addAccountElsewhere(user));
        TDataModuleMain *module = user.module().module();
        if (fault == QLatin1String("refuse")) {
            module->AzureConnectionInfo.tableEndpoint = QStringLiteral("http://127.0.0.1:9/devstoreaccount1");
        } else {
            for (const QByteArray &pull : {QByteArray("GET /devstoreaccount1/CUENTAS()"), QByteArray("GET /devstoreaccount1/SCRIPTS()")})
                proxy.failAt(pull, 1, fault == QLatin1String("hold") ? FaultProxy::Fault::Hold : FaultProxy::Fault::Reset);
            module->AzureConnectionInfo.tableEndpoint = proxy.url();
        }
        const QStringList &messages = user.module().messages();

        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QCOMPARE(SignedInUser::gridAccounts(list.get()), QStringList{"C1|Antes"});
        // A request the store does not answer ends within about 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 20000);
        QVERIFY2(messages.first().startsWith(QStringLiteral("No se han podido traer de la nube los cambios de la tabla")),
                 qPrintable(messages.first()));
        QVERIFY(pullsEnded(list.get()));
        if (fault == QLatin1String("refuse")) {
            list->ActionRefrescar->trigger();
            QVERIFY(pullsEnded(list.get()));
        }
        QCoreApplication::processEvents();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(SignedInUser::gridAccounts(list.get()), QStringList{"C1|Antes"});

        proxy.release();
        module->AzureConnectionInfo.tableEndpoint = proxy.url();
        list->ActionRefrescar->trigger();
        QTRY_COMPARE(SignedInUser::gridAccounts(list.get()), QStringList({"C1|Antes", "C9|Nueva"}));
        QCOMPARE(messages.size(), 1);
    }

    // A field another device added to the table ("Teléfono"), with a value or none yet, reaches the lists
    // and record windows opened after a list's pulls: a grid column, a control, and the value.
    void fieldAddedElsewhereShowsInWindowsOpenedAfterwards_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("no value yet") << "";
        QTest::newRow("a value") << "600 111 222";
    }
    void fieldAddedElsewhereShowsInWindowsOpenedAfterwards()
    {
        QFETCH(QString, value);
        const QString phone = QStringLiteral("Teléfono");
        SignedInUser user(true);
        QVERIFY(user.signedIn());
        QVERIFY(CloudTestEnvironment::addTextFieldElsewhere(user.user(), QStringLiteral("CUENTAS"), phone,
                                                           QStringLiteral("Teléfono de contacto")));
        TableClient client(LocalCloudStore::settings());
        if (!value.isEmpty()) {
            CloudRow account = client.readEntity(QStringLiteral("CUENTAS"), user.user(), QStringLiteral("r1")).value();
            account.setColumn(phone, value);
            account.deleteColumn(QStringLiteral("Timestamp"));
            QVERIFY(client.updateEntity(QStringLiteral("CUENTAS"), account));
        }

        std::unique_ptr<TQDBFormListPrueba> first(user.openList());
        QVERIFY(pullsEnded(first.get()));
        first.reset();
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QVERIFY(pullsEnded(list.get()));
        TwwColumn *column = list->wwDataGrid->ColumnByFieldName(phone);
        QVERIFY(column);
        QCOMPARE(column->Title(), QStringLiteral("Teléfono de contacto"));
        QVERIFY(TForm::FindComponent(list->pFormEdit.data(), QStringLiteral("CUENTAS") + phone));
        QVERIFY(list->QueryMaster->Locate(QStringLiteral("ID_CUENTAS"), QStringLiteral("C1")));
        QCOMPARE(list->QueryMaster->FieldByName(phone)->AsString(), value);
        QCOMPARE(user.module().messages(), QStringList());
    }

    // The record window's events and the changes of the written row reach the list's script.
    void scriptHearsTheRecordWindow()
    {
        SignedInUser user(false);
        QVERIFY(user.signedIn());
        addScript(user);
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QTRY_VERIFY(list->qScript);
        QCOMPARE(list->sClassName, QStringLiteral("QDBFormListPrueba"));
        QVERIFY(startAction(list.get(), list->DataSetInsert1));
        QTRY_COMPARE(user.module().messages(), QStringList{"FormShow:Tabla=, Clave="});
        typeInto(recordOf(list.get())->wwEditDescripcion, QStringLiteral("Caja"));
        // Leaving the edit writes the field and the script hears it 10 ms later; a press at once may close
        // the window first, and the write's own change then replaces it (the hook keeps the last call).
        recordOf(list.get())->ButtonAceptar->setFocus();
        QTRY_COMPARE(user.module().messages().size(), 2);
        QVERIFY(press(list.get(), recordOf(list.get())->ButtonAceptar));
        // The typed field when the edit is left; after the accepted write, the key the list gave the row,
        // the last field assigned.
        const QString changed = QStringLiteral("DataSet=ClientDataSetMaster, Field=ID_CUENTAS\r\n");
        QTRY_COMPARE(user.module().messages(),
            QStringList({"FormShow:Tabla=, Clave=", "DataChange:DataSet=ClientDataSetMaster, Field=Descripcion\r\n",
                "FormCloseQuery:FormCloseQuery\r\nTabla=, Clave=\r\n", "DataChange:" + changed}));
        QCOMPARE(user.module()->vScriptResult.toString(), changed);
    }

    // Closing the list while its script runs (the run's window lets events through) stops the run and
    // frees the list only after the run has unwound.
    void closeDuringScriptRun()
    {
        SignedInUser user(false);
        QVERIFY(user.signedIn());
        addScript(user);
        QPointer<TQDBFormListPrueba> list = user.openList();
        list->show();
        QTRY_VERIFY(list->qScript);
        bool running = false;
        bool closed = true;
        // After the run's window has shown, the run handles events.
        QTimer::singleShot(1500, list, [&] {
            running = list->qScript->IsRunning();
            closed = list->close();
        });
        TStringList ScriptCallList(QStringList{QStringLiteral("Bucle"), QStringLiteral("x")});
        list->DataSourceMasterDataChange(&ScriptCallList, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(running, 10000);
        QVERIFY(!closed);
        QTRY_VERIFY(list.isNull());
        QCOMPARE(user.module().messages().size(), 1);
        QVERIFY2(user.module().messages().constFirst().contains(QLatin1String("Script detenido")),
                 qPrintable(user.module().messages().constFirst()));
    }

    // Events within 10 ms of each other run the script once, for the last of them.
    void scriptHookCoalesces_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("call");
        const QString descripcion = QStringLiteral("DataChange:DataSet=ClientDataSetMaster, Field=Descripcion\r\n");
        QTest::newRow("two fields") << QStringList{"ID_CUENTAS", "Descripcion"} << descripcion;
        QTest::newRow("call after a field") << QStringList{"Descripcion", "!Eco"} << "Eco:hola";
        QTest::newRow("field after a call") << QStringList{"!Eco", "Descripcion"} << descripcion;
    }
    void scriptHookCoalesces()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, call);
        SignedInUser user(false);
        QVERIFY(user.signedIn());
        addScript(user);
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QTRY_VERIFY(list->qScript);
        TClientDataSet *row = list->ClientDataSetMaster;
        row->Insert();
        for (const QString &event : std::as_const(events)) {
            if (event.startsWith(QLatin1Char('!'))) {
                TStringList ScriptCallList(QStringList{event.mid(1), QStringLiteral("hola")});
                list->DataSourceMasterDataChange(&ScriptCallList, nullptr);
            } else {
                row->FieldByName(event)->setAsString(QStringLiteral("x"));
            }
        }
        QTRY_COMPARE(user.module().messages().size(), 1);
        QVERIFY(!list->TimerDataChanged->isActive());   // no other run is pending
        QCOMPARE(user.module().messages(), QStringList{call});
    }

    // A list over a table with a field definition of every kind: the grid shows the fields, the record
    // window builds their controls, and what is entered in them reaches the cloud and comes back.
    void userFieldsOfEveryKind()
    {
        SignedInUser user(false);
        QVERIFY(user.signedIn());
        TFDConnection *connection = user.module()->FDConnectionLocal;
        const QList<QStringList> fields
            = {{"Texto", "NVARCHAR(255)", "Texto", ""}, {"Lista", "NVARCHAR(255)", "Texto", "Alta\r\nBaja"},
                {"Buscar", "NVARCHAR(255)", "Texto", "SELECT ID_CONCEPTOS, Concepto FROM CONCEPTOS"},
                {"Numero", "FLOAT", "Número", "qMoney"}, {"Dia", "DATETIME", "Fecha", ""},
                {"Activo", "BIT", "Sí/No", ""}, {"Foto", "NVARCHAR(255)", "Imagen", ""},
                {"Web", "NVARCHAR(255)", "Enlace", ""}, {"Nota", "MEMO", "Memo", ""},
                {"Lineas", "MEMO", "Memo",
                    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                    "<FIELD attrname=\"Articulo\" fieldtype=\"string\" WIDTH=\"40\"/></FIELDS><PARAMS/></METADATA>"
                    "<ROWDATA></ROWDATA></DATAPACKET>"},
                {"Firma", "BLOB", "Firma", ""}};
        int top = 40;
        for (const QStringList &field : fields) {
            connection->ExecSQL(QStringLiteral("ALTER TABLE CUENTAS ADD COLUMN [%1] %2").arg(field.at(0), field.at(1)));
            connection->ExecSQL(
                QStringLiteral("INSERT INTO CAMPOS (PartitionKey, RowKey, Tabla, Campo, Tipo, Etiqueta, Valores, "
                               "Propiedades) VALUES (?, ?, 'CUENTAS', ?, ?, ?, ?, ?)"),
                {user.user(), field.at(0), field.at(0), field.at(2), field.at(0) + QStringLiteral(" propio"),
                    field.at(3), QStringLiteral("Tab=Propios\r\nTop=%1").arg(top += 30)});
        }
        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        QCOMPARE(
            list->wwDataGrid->ColumnByFieldName(QStringLiteral("Lineas"))->Title(), QStringLiteral("Lineas propio"));
        TQDBFormPrueba *record = recordOf(list.get());
        const auto control = [record](const QString &field) { return TForm::FindComponent(record, "CUENTAS" + field); };
        for (const QStringList &field : fields)
            QVERIFY2(control(field.at(0)), qPrintable(field.at(0)));

        QVERIFY(startAction(list.get(), list->DataSetInsert1));
        typeInto(record->wwEditDescripcion, QStringLiteral("Caja"));
        record->TabControl->setCurrentIndex(1);
        typeInto(qobject_cast<TwwEdit *>(control(QStringLiteral("Texto"))), QStringLiteral("propio"));
        QTest::mouseClick(qobject_cast<QWidget *>(control(QStringLiteral("Activo"))), Qt::LeftButton);
        auto *lines = qobject_cast<TClientDataSet *>(TForm::FindComponent(record, QStringLiteral("CUENTASLineasCDS")));
        lines->Append();
        lines->FieldByName(QStringLiteral("Articulo"))->setAsString(QStringLiteral("Pan"));
        lines->Post();
        QVERIFY(press(list.get(), record->ButtonAceptar));
        QVERIFY(user.module().messages().isEmpty());

        const QList<CloudRow> cloud
            = TableClient(LocalCloudStore::settings())
                  .queryEntities(QStringLiteral("CUENTAS"), QStringLiteral("PartitionKey eq '%1'").arg(user.user()), 10)
                  .rows;
        QCOMPARE(cloud.size(), 1);
        QCOMPARE(cloud.first().value(QStringLiteral("Texto")), QStringLiteral("propio"));
        QCOMPARE(cloud.first().value(QStringLiteral("Activo")), QStringLiteral("true"));
        QVERIFY(cloud.first().value(QStringLiteral("Lineas")).contains(QLatin1String("Articulo=\"Pan\"")));
        QCOMPARE(list->QueryMaster->FieldByName(QStringLiteral("Texto"))->AsString(), QStringLiteral("propio"));

        // The sub-table's rows come back from the list's row.
        QVERIFY(startAction(list.get(), list->DataSetEdit1));
        QCOMPARE(lines->RecordCount(), 1);
        QCOMPARE(lines->FieldByName(QStringLiteral("Articulo"))->AsString(), QStringLiteral("Pan"));
        QVERIFY(press(list.get(), record->ButtonCancelar));
    }

    // A field definition that cannot be built keeps neither the list nor its record window from opening:
    // the other fields are there, in the order they were defined, and one message names the faulty one.
    void faultyFieldDefinitionKeepsTheListOpen_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("valores");
        QTest::addColumn<QString>("message");   // empty: none
        QTest::newRow("lookup over a missing table") << "Otro" << "Texto" << "SELECT ID, Nombre FROM NOEXISTE"
                                                     << "El campo Otro de CUENTAS («Segunda») no se ha podido crear";
        QTest::newRow("a field defined twice") << "Antes" << "Fecha" << ""
                                               << "Ya existe un componente llamado CUENTASAntes";
        QTest::newRow("XML lookup of the packet alone") << "Otro" << "Texto" << "SELECT Descripcion AS XML FROM CUENTAS"
                                                        << "";
    }
    void faultyFieldDefinitionKeepsTheListOpen()
    {
        QFETCH(QString, campo);
        QFETCH(QString, tipo);
        QFETCH(QString, valores);
        QFETCH(QString, message);
        SignedInUser user(false);
        QVERIFY(user.signedIn());
        TFDConnection *connection = user.module()->FDConnectionLocal;
        for (const char *column : {"Antes", "Despues", "Otro"})
            connection->ExecSQL(QStringLiteral("ALTER TABLE CUENTAS ADD COLUMN [%1] NVARCHAR(255)").arg(QLatin1String(column)));
        // Newest first, as a pull from the cloud leaves them: the row key of a newer definition sorts first.
        const QList<QStringList> definitions = {{"8997", "Despues", "Texto", "", "Despues"},
            {"8998", campo, tipo, valores, "Segunda"},
            {"8999", "Antes", "Texto", "", "Antes"}};
        for (const QStringList &definition : definitions)
            connection->ExecSQL(
                QStringLiteral("INSERT INTO CAMPOS (PartitionKey, RowKey, Tabla, Campo, Tipo, Valores, Etiqueta) "
                               "VALUES (?, ?, 'CUENTAS', ?, ?, ?, ?)"),
                {user.user(), definition.at(0), definition.at(1), definition.at(2), definition.at(3), definition.at(4)});

        std::unique_ptr<TQDBFormListPrueba> list(user.openList());
        TwwDataGrid *grid = list->wwDataGrid;
        QVERIFY(grid->ColumnIndex(grid->ColumnByFieldName(QStringLiteral("Antes")))
            < grid->ColumnIndex(grid->ColumnByFieldName(QStringLiteral("Despues"))));
        TQDBFormPrueba *record = recordOf(list.get());
        QVERIFY(qobject_cast<TwwEdit *>(TForm::FindComponent(record, QStringLiteral("CUENTASAntes"))));
        QVERIFY(TForm::FindComponent(record, QStringLiteral("CUENTASDespues")));
        if (message.isEmpty()) {
            QVERIFY(user.module().messages().isEmpty());
            return;
        }
        QCOMPARE(user.module().messages().size(), 1);
        QVERIFY2(user.module().messages().first().contains(message), qPrintable(user.module().messages().first()));
        QVERIFY(startAction(list.get(), list->DataSetInsert1));
        QVERIFY(press(list.get(), record->ButtonCancelar));
    }

    // Column order, widths, visibility and the filter come back when the same list opens again.
    void layoutAndFilterComeBack()
    {
        SignedInUser user(true);
        QVERIFY(user.signedIn());
        QPointer<TQDBFormListPrueba> list = user.openList();
        TwwDataGrid *grid = list->wwDataGrid;
        grid->MoveColumn(grid->ColumnIndex(grid->ColumnByFieldName(QStringLiteral("Descripcion"))), 0);
        grid->Columns(0)->setWidth(222);
        grid->ColumnByFieldName(QStringLiteral("RowKey"))->setVisible(false);
        list->QueryMaster->setFilter(QStringLiteral("Descripcion='Antes'"));
        list->QueryMaster->setFiltered(true);
        // In the main window the list's panel lives in a tab; the list still saves its grid and frees it.
        QWidget tab;
        (new QVBoxLayout(&tab))->addWidget(list->PanelContainer);
        QPointer<QWidget> panel = list->PanelContainer;
        list->close();
        QTRY_VERIFY(list.isNull());
        QVERIFY(panel.isNull());

        const IniFile ini(user.dataDir() + QStringLiteral("/layout.ini"));
        QCOMPARE(ini.ReadString(QStringLiteral("TQDBFormListPrueba.wwDataGrid.0"), QStringLiteral("FilterStr")),
            QStringLiteral("Descripcion='Antes'"));
        QCOMPARE(
            ini.ReadString(QStringLiteral("TQDBFormListPrueba.wwDataGrid.1"), QStringLiteral("FilterStr")), QString());

        std::unique_ptr<TQDBFormListPrueba> again(user.openList());
        TwwDataGrid *restored = again->wwDataGrid;
        QCOMPARE(restored->Columns(0)->FieldName(), QStringLiteral("Descripcion"));
        QCOMPARE(restored->Columns(0)->Width(), 222);
        QVERIFY(!restored->ColumnByFieldName(QStringLiteral("RowKey"))->Visible());
        QVERIFY(restored->ColumnByFieldName(QStringLiteral("ID_CUENTAS"))->Visible());
        QCOMPARE(again->QueryMaster->Filter(), QStringLiteral("Descripcion='Antes'"));
        QVERIFY(again->QueryMaster->Filtered());
        QVERIFY(!again->PanelFiltrar->isHidden());

        // "Refrescar" keeps the filter.
        again->ActionRefrescar->trigger();
        QVERIFY(again->QueryMaster->Filtered());
        QCOMPARE(again->QueryMaster->RecordCount(), 1);

        // A tab freed before its list takes the panel with it.
        auto *otherTab = new QWidget;
        (new QVBoxLayout(otherTab))->addWidget(again->PanelContainer);
        delete otherTab;
        QVERIFY(again->PanelContainer.isNull());
    }
};

QTEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
