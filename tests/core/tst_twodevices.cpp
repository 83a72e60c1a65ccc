#include "CloudError.h"
#include "CloudIdClaims.h"
#include "CloudTestEnvironment.h"
#include "CodeIncrement.h"
#include "DataModuleFixture.h"
#include "FaultProxy.h"
#include "LocalCloudStore.h"
#include "TFDConnection.h"
#include "TFDTable.h"
#include "TField.h"
#include "TableClient.h"
#include "WaitingCalls.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {
const QString Password = QStringLiteral("pw");

QString filterOf(const QString &user)
{
    return QStringLiteral("PartitionKey eq '%1'").arg(user);
}

// The rows of a user's cloud table that are not deleted.
QList<CloudRow> liveRows(const QString &table, const QString &user)
{
    QList<CloudRow> rows = TableClient(LocalCloudStore::settings()).queryEntities(table, filterOf(user), 1000).rows;
    rows.removeIf([](const CloudRow &row) { return row.value(QStringLiteral("Deleted")) == QLatin1String("true"); });
    return rows;
}

CloudRow cloudRow(const QString &table, const QString &user, const QString &rowKey)
{
    return TableClient(LocalCloudStore::settings()).readEntity(table, user, rowKey).value_or(CloudRow());
}

CloudRow account(const QString &user, const QString &rowKey, const QString &id, const QString &description)
{
    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), user);
    row.setColumn(QStringLiteral("RowKey"), rowKey);
    row.setColumn(QStringLiteral("ID_CUENTAS"), id);
    row.setColumn(QStringLiteral("Descripcion"), description);
    return row;
}

// A monthly expense due on the first of this month, written as the list window writes it.
CloudRow monthlyExpense(const QString &user)
{
    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), user);
    row.setColumn(QStringLiteral("RowKey"), QStringLiteral("alquiler"));
    row.setColumn(QStringLiteral("ID_DIARIO"), QStringLiteral("P1"));
    row.setColumn(QStringLiteral("Periodicidad"), QStringLiteral("Mensual"));
    const QDate due(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    row.setColumn(QStringLiteral("Fecha"), due.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z"),
                  QStringLiteral("Edm.DateTime"));
    row.setColumn(QStringLiteral("Importe"), QStringLiteral("-650.0"), QStringLiteral("Edm.Double"));
    row.setColumn(QStringLiteral("CONCEPTOSConcepto"), QStringLiteral("Alquiler"));
    return row;
}

QString nextMonth()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1).addMonths(1).toString(QStringLiteral("yyyy-MM-dd"));
}
}

// Two devices signed in to one account against the local cloud store, with a proxy that cuts or holds
// connections: writes are conditional, settled after a lost answer, and made once across devices.
class TestTwoDevices : public QObject {
    Q_OBJECT
    QString m_user;
    std::unique_ptr<QTemporaryDir> m_dataA, m_dataB;
    std::unique_ptr<DataModuleFixture> m_a, m_b;

    // Signs both devices in; rows put in the cloud before are in both caches.
    bool signInBoth()
    {
        m_dataA = std::make_unique<QTemporaryDir>();
        m_dataB = std::make_unique<QTemporaryDir>();
        m_a = std::make_unique<DataModuleFixture>(m_dataA->path());
        m_b = std::make_unique<DataModuleFixture>(m_dataB->path());
        return m_a->signIn(m_user, Password) && m_b->signIn(m_user, Password);
    }
    // Signs the first device in alone, its table requests through proxy.
    bool signInThrough(FaultProxy &proxy)
    {
        m_dataA = std::make_unique<QTemporaryDir>();
        m_a = std::make_unique<DataModuleFixture>(m_dataA->path());
        if (!m_a->signIn(m_user, Password))
            return false;
        (*m_a)->AzureConnectionInfo.tableEndpoint = proxy.url();
        return true;
    }
    // Runs action from the event loop once the proxy holds a request.
    void whenHeld(FaultProxy &proxy, std::function<void()> action)
    {
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&proxy, poll, action = std::move(action)] {
            if (!proxy.holding())
                return;
            // The action may run event loops of its own: this poll must not run it again meanwhile.
            poll->stop();
            poll->deleteLater();
            action();
        });
        poll->start(10);
    }
    // A new account in the first device's accounts dataset, being inserted.
    TFDTable *newAccount(const QString &id)
    {
        TFDTable *cuentas = (*m_a)->Cuentas;
        cuentas->Append();
        cuentas->FieldByName(QStringLiteral("ID_CUENTAS"))->setAsString(id);
        return cuentas;
    }
    // The table dataset standing on the row with that RowKey, opened again (with the columns the table has now).
    static TFDTable *standOn(TFDTable *table, const QString &rowKey)
    {
        table->Close();
        table->Open();
        return table->Locate(QStringLiteral("RowKey"), rowKey) ? table : nullptr;
    }
    static CloudWriteResult change(DataModuleFixture &device, const QString &rowKey, const QString &word,
                                   const QString &description)
    {
        TFDTable *cuentas = standOn(device->Cuentas, rowKey);
        if (!cuentas)
            return CloudWriteResult();
        cuentas->Edit();
        cuentas->FieldByName(QStringLiteral("Descripcion"))->setAsString(description);
        cuentas->Post();
        return device->WriteEntity(cuentas, QStringLiteral("CUENTAS"), word);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        CloudTestEnvironment::ensureTemplate();
    }
    void init()
    {
        m_user = LocalCloudStore::uniqueName(QStringLiteral("dos"));
        CloudTestEnvironment::addUser(m_user, Password);
    }
    void cleanup()
    {
        m_a.reset();
        m_b.reset();
    }

    // A row changed or deleted on one device is not overwritten, deleted or brought back by the other's
    // stale copy: the write is refused and the stale cache takes the row as the cloud holds it.
    void staleWriteRefused_data()
    {
        QTest::addColumn<QString>("otherWord");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("outcome");
        QTest::newRow("update after a change") << "UPDATE" << "UPDATE" << int(CloudWriteResult::ChangedElsewhere);
        QTest::newRow("delete after a change") << "UPDATE" << "DELETE" << int(CloudWriteResult::ChangedElsewhere);
        QTest::newRow("update after a delete") << "DELETE" << "UPDATE" << int(CloudWriteResult::DeletedElsewhere);
    }
    void staleWriteRefused()
    {
        QFETCH(QString, otherWord);
        QFETCH(QString, word);
        QFETCH(int, outcome);
        QVERIFY(TableClient(LocalCloudStore::settings()).insertEntity(QStringLiteral("CUENTAS"),
                                                                       account(m_user, QStringLiteral("r1"), QStringLiteral("C1"), QStringLiteral("Antes"))));
        QVERIFY(signInBoth());
        QVERIFY(change(*m_b, QStringLiteral("r1"), otherWord, QStringLiteral("Otro")).written());

        const CloudWriteResult result = change(*m_a, QStringLiteral("r1"), word, QStringLiteral("Mío"));
        QCOMPARE(int(result.outcome), outcome);
        const CloudRow stored = cloudRow(QStringLiteral("CUENTAS"), m_user, QStringLiteral("r1"));
        QCOMPARE(stored.value(QStringLiteral("Descripcion")), QStringLiteral("Otro"));
        QCOMPARE(stored.value(QStringLiteral("Deleted")) == QLatin1String("true"), otherWord == QLatin1String("DELETE"));
        const QString cached = QStringLiteral("SELECT COUNT(*) FROM CUENTAS WHERE RowKey = 'r1' AND Descripcion = 'Otro'");
        QCOMPARE(m_a->count(cached), otherWord == QLatin1String("DELETE") ? 0 : 1);
        QCOMPARE(m_a->count(QStringLiteral("SELECT COUNT(*) FROM CUENTAS")), otherWord == QLatin1String("DELETE") ? 0 : 1);
    }

    // The store takes a write but its answer is lost: the write is settled as written, and sending it
    // again changes nothing more.
    void lostAnswerSettled_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("create") << "INSERT" << QByteArray("POST /devstoreaccount1/CUENTAS ");
        QTest::newRow("update") << "UPDATE" << QByteArray("MERGE /devstoreaccount1/CUENTAS(");
        QTest::newRow("delete") << "DELETE" << QByteArray("MERGE /devstoreaccount1/CUENTAS(");
    }
    void lostAnswerSettled()
    {
        QFETCH(QString, word);
        QFETCH(QByteArray, request);
        const bool create = word == QLatin1String("INSERT");
        if (!create)
            QVERIFY(TableClient(LocalCloudStore::settings()).insertEntity(
                QStringLiteral("CUENTAS"), account(m_user, QStringLiteral("r1"), QStringLiteral("C1"), QStringLiteral("Antes"))));
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        proxy.failAt(request, 1, FaultProxy::Fault::Reset);
        QVERIFY(signInThrough(proxy));

        TFDTable *cuentas = create ? newAccount(QStringLiteral("C2")) : standOn((*m_a)->Cuentas, QStringLiteral("r1"));
        QVERIFY(cuentas);
        if (!create)
            cuentas->Edit();
        cuentas->FieldByName(QStringLiteral("Descripcion"))->setAsString(QStringLiteral("Nueva"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            const CloudWriteResult result = (*m_a)->WriteEntity(cuentas, QStringLiteral("CUENTAS"), word);
            QVERIFY2(result.written(), qPrintable(result.message()));
        }
        QCOMPARE(proxy.requests(request), 2);
        const QList<CloudRow> rows = liveRows(QStringLiteral("CUENTAS"), m_user);
        QCOMPARE(rows.size(), word == QLatin1String("DELETE") ? 0 : 1);
        if (!rows.isEmpty()) {
            QCOMPARE(rows.first().value(QStringLiteral("Descripcion")), QStringLiteral("Nueva"));
            // The row carries the stored version: the next change of it is taken.
            QCOMPARE(cuentas->FieldByName(QStringLiteral("Timestamp"))->AsString(),
                     rows.first().value(QStringLiteral("Timestamp")));
        }
    }

    // A store that stops answering: the write ends with "not known" while the event loop keeps running,
    // and sending it again writes the row once. Destroying the data module during such a wait stops it.
    void frozenStoreEndsTheWrite()
    {
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        proxy.failAt("POST /devstoreaccount1/CUENTAS ", 1, FaultProxy::Fault::Hold);
        QVERIFY(signInThrough(proxy));
        (*m_a)->AzureConnectionInfo.requestTimeoutSeconds = 2;
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(20);

        TFDTable *cuentas = newAccount(QStringLiteral("C1"));
        CloudWriteResult result = (*m_a)->WriteEntity(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("INSERT"));
        QCOMPARE(int(result.outcome), int(CloudWriteResult::Unknown));
        QVERIFY(result.message().startsWith(QStringLiteral("No se sabe si el registro se ha guardado")));
        QVERIFY(ticks > 10);
        result = (*m_a)->WriteEntity(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("INSERT"));
        QVERIFY(result.written());
        QCOMPARE(liveRows(QStringLiteral("CUENTAS"), m_user).size(), 1);

        proxy.failAt("POST /devstoreaccount1/CUENTAS ", 1, FaultProxy::Fault::Hold);
        cuentas->FieldByName(QStringLiteral("RowKey"))->Clear();
        whenHeld(proxy, [this] { m_a->destroyModule(); });
        QVERIFY_THROWS_EXCEPTION(WaitingCalls::Abandoned,
                                 m_a->module()->WriteEntity(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("INSERT")));
        QVERIFY(!m_a->module());
        QTRY_COMPARE(proxy.abandoned(), 2);
    }

    // Two devices asking for the next id at once get two ids; an id once handed out, or held by a row
    // deleted before ids were claimed, is not handed out again.
    void idsNeverShared_data()
    {
        QTest::addColumn<bool>("olderDeletedRow");
        QTest::newRow("claimed ids") << false;
        QTest::newRow("a deleted row without a claim") << true;
    }
    void idsNeverShared()
    {
        QFETCH(bool, olderDeletedRow);
        TableClient client(LocalCloudStore::settings());
        QVERIFY(client.insertEntity(QStringLiteral("CUENTAS"), account(m_user, QStringLiteral("r1"), QStringLiteral("00001"), QStringLiteral("Banco"))));
        if (olderDeletedRow) {
            CloudRow deleted = account(m_user, QStringLiteral("r2"), QStringLiteral("00002"), QStringLiteral("Vieja"));
            deleted.setColumn(QStringLiteral("Deleted"), QStringLiteral("true"), QStringLiteral("Edm.Boolean"));
            QVERIFY(client.insertEntity(QStringLiteral("CUENTAS"), deleted));
        }
        QVERIFY(signInBoth());
        const QString first = (*m_a)->qGetNextDataBaseId(QStringLiteral("CUENTAS"), QStringLiteral("ID_CUENTAS"), QString());
        const QString second = (*m_b)->qGetNextDataBaseId(QStringLiteral("CUENTAS"), QStringLiteral("ID_CUENTAS"), QString());
        QCOMPARE(first, olderDeletedRow ? QStringLiteral("00003") : QStringLiteral("00002"));
        QCOMPARE(second, olderDeletedRow ? QStringLiteral("00004") : QStringLiteral("00003"));

        // The highest account is written and deleted; its id stays used.
        TFDTable *cuentas = newAccount(second);
        QVERIFY((*m_a)->WriteEntity(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("INSERT")).written());
        cuentas->Post();
        QVERIFY((*m_a)->WriteEntity(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("DELETE")).written());
        cuentas->Delete();
        QCOMPARE(m_a->count(QStringLiteral("SELECT MAX(ID_CUENTAS) FROM CUENTAS")), 1);
        QCOMPARE((*m_a)->qGetNextDataBaseId(QStringLiteral("CUENTAS"), QStringLiteral("ID_CUENTAS"), QString()),
                 olderDeletedRow ? QStringLiteral("00005") : QStringLiteral("00004"));
    }

    // A device whose cache is far behind takes the next id in a few requests, whatever the other device
    // took meanwhile: past the highest id taken, also where the ids grew by a digit.
    void staleCacheTakesIdInFewRequests_data()
    {
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<int>("behind");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("most");   // requests
        QTest::newRow("up to date") << "00001" << 0 << "00002" << 2;
        QTest::newRow("200 rows behind") << "00001" << 200 << "00202" << 4;
        QTest::newRow("ids grown by a digit") << "97" << 6 << "104" << 4;
    }
    void staleCacheTakesIdInFewRequests()
    {
        QFETCH(QString, firstId);
        QFETCH(int, behind);
        QFETCH(QString, next);
        QFETCH(int, most);
        TableClient client(LocalCloudStore::settings());
        // The first claim ever made in the store creates the claims table; that is not counted here.
        QVERIFY(client.createTable(CloudIdClaims::Table));
        QVERIFY(client.insertEntity(QStringLiteral("CUENTAS"), account(m_user, QStringLiteral("r0"), firstId, QStringLiteral("Banco"))));
        QVERIFY(signInBoth());
        TFDTable *cuentas = (*m_b)->Cuentas;
        for (int i = 0; i < behind; ++i) {
            cuentas->Append();
            cuentas->FieldByName(QStringLiteral("ID_CUENTAS"))
                ->setAsString((*m_b)->qGetNextDataBaseId(QStringLiteral("CUENTAS"), QStringLiteral("ID_CUENTAS"), QString()));
            QVERIFY((*m_b)->WriteEntity(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("INSERT")).written());
            cuentas->Post();
        }
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        (*m_a)->AzureConnectionInfo.tableEndpoint = proxy.url();
        QCOMPARE((*m_a)->qGetNextDataBaseId(QStringLiteral("CUENTAS"), QStringLiteral("ID_CUENTAS"), QString()), next);
        const int requests = proxy.requests("/devstoreaccount1/");
        QVERIFY2(requests <= most, qPrintable(QString::number(requests)));
    }

    // The journal ids of a date follow that date's ids only, whichever later dates other devices took.
    void journalIdsFollowTheirDate()
    {
        QVERIFY(signInBoth());
        const QDate day(2021, 3, 5);
        QCOMPARE((*m_b)->NextJournalId(day.addDays(1)), QStringLiteral("2103060001"));
        QCOMPARE((*m_b)->NextJournalId(day), QStringLiteral("2103050001"));
        QCOMPARE((*m_b)->NextJournalId(day.addDays(1)), QStringLiteral("2103060002"));
        QCOMPARE((*m_a)->NextJournalId(day), QStringLiteral("2103050002"));
    }

    // Eight devices taking ids at once from the same stale cache never take the same one.
    void idsUniqueAcrossEightDevices()
    {
        constexpr int Devices = 8;
        constexpr int Each = 12;
        std::vector<QStringList> taken(Devices);
        std::vector<QString> failures(Devices);
        std::vector<std::thread> devices;
        for (int d = 0; d < Devices; ++d) {
            devices.emplace_back([&, d] {
                try {
                    CloudIdClaims claims(LocalCloudStore::settings(), m_user);
                    QString candidate = QStringLiteral("00001");
                    for (int i = 0; i < Each; ++i) {
                        taken[d] << claims.claim(QStringLiteral("CUENTAS"), QStringLiteral("ID_CUENTAS"), candidate);
                        candidate = CodeIncrement::IncrementCode(taken[d].last());
                    }
                } catch (const CloudError &error) {
                    failures[d] = error.message();
                }
            });
        }
        for (std::thread &device : devices)
            device.join();
        QStringList all;
        for (int d = 0; d < Devices; ++d) {
            QVERIFY2(failures.at(d).isEmpty(), qPrintable(failures.at(d)));
            all += taken.at(d);
        }
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), Devices * Each);
    }

    // A due period is posted once, whether the second device posts after the first one, while the first
    // one is between its two writes, or after a run cut between them; so is a period whose entry the user
    // deleted and then moved the scheduled entry back to.
    void postedOnce_data()
    {
        QTest::addColumn<QString>("timing");
        QTest::addColumn<bool>("rearmed");
        QTest::addColumn<QByteArray>("held");   // the first device's request that waits
        const QByteArray advance("MERGE /devstoreaccount1/DIARIOPROGRAMADO(");
        const QByteArray repost("PUT /devstoreaccount1/DIARIO(");
        QTest::newRow("one after the other") << "after" << false << QByteArray();
        QTest::newRow("one inside the other") << "inside" << false << advance;
        QTest::newRow("after a run cut between its writes") << "cut" << false << advance;
        QTest::newRow("deleted period due again, one after the other") << "after" << true << QByteArray();
        QTest::newRow("deleted period due again, one inside the other") << "inside" << true << repost;
        QTest::newRow("deleted period due again, run cut at it") << "cut" << true << repost;
    }
    void postedOnce()
    {
        QFETCH(QString, timing);
        QFETCH(bool, rearmed);
        QFETCH(QByteArray, held);
        QVERIFY(TableClient(LocalCloudStore::settings()).insertEntity(QStringLiteral("DIARIOPROGRAMADO"), monthlyExpense(m_user)));
        QVERIFY(signInBoth());
        if (rearmed) {
            // Posted, then its entry deleted and the scheduled entry moved back to that period.
            (*m_a)->qAutomaticInvoices();
            const QDate due = QDate::currentDate().addDays(1 - QDate::currentDate().day());
            TFDTable *diario = standOn((*m_a)->Diario, QStringLiteral("alquiler@") + due.toString(QStringLiteral("yyyyMMdd"))
                                                           + QStringLiteral("000000000"));
            QVERIFY(diario);
            QVERIFY((*m_a)->WriteEntity(diario, QStringLiteral("DIARIO"), QStringLiteral("DELETE")).written());
            diario->Delete();
            TFDTable *programado = standOn((*m_a)->DiarioProgramado, QStringLiteral("alquiler"));
            QVERIFY(programado);
            programado->Edit();
            programado->FieldByName(QStringLiteral("Fecha"))->setAsDateTime(due.startOfDay());
            programado->Post();
            QVERIFY((*m_a)->WriteEntity(programado, QStringLiteral("DIARIOPROGRAMADO"), QStringLiteral("UPDATE")).written());
            QCOMPARE(liveRows(QStringLiteral("DIARIO"), m_user).size(), 0);
        }
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        (*m_a)->AzureConnectionInfo.tableEndpoint = proxy.url();
        bool inner = false;
        if (timing == QLatin1String("inside")) {
            // The second device posts while the first one's write of the period is held back.
            proxy.failAt(held, 1, FaultProxy::Fault::Hold);
            whenHeld(proxy, [&] {
                (*m_b)->qAutomaticInvoices();
                inner = true;
                proxy.release();
            });
        } else if (timing == QLatin1String("cut")) {
            proxy.failAt(held, 1, FaultProxy::Fault::Hold);
            (*m_a)->AzureConnectionInfo.requestTimeoutSeconds = 2;
        }

        if (timing == QLatin1String("cut")) {
            QVERIFY_THROWS_EXCEPTION(CloudError, (*m_a)->qAutomaticInvoices());
            (*m_a)->AzureConnectionInfo.requestTimeoutSeconds = LocalCloudStore::settings().requestTimeoutSeconds;
            (*m_a)->qAutomaticInvoices();
        } else {
            (*m_a)->qAutomaticInvoices();
        }
        QCOMPARE(inner, timing == QLatin1String("inside"));
        (*m_b)->qAutomaticInvoices();

        const QList<CloudRow> journal = liveRows(QStringLiteral("DIARIO"), m_user);
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal.first().value(QStringLiteral("Importe")), QStringLiteral("-650.0"));
        const CloudRow scheduled = cloudRow(QStringLiteral("DIARIOPROGRAMADO"), m_user, QStringLiteral("alquiler"));
        QVERIFY(scheduled.value(QStringLiteral("Fecha")).startsWith(nextMonth()));
        for (DataModuleFixture *device : {m_a.get(), m_b.get()}) {
            (*device)->QueryEntities(QStringLiteral("DIARIO"));
            QCOMPARE(device->count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 1);
            QCOMPARE((*device)->FDConnectionLocal->ExecSQLScalar(QStringLiteral("SELECT Fecha FROM DIARIOPROGRAMADO")).toString(),
                     nextMonth());
        }
        const QStringList told = m_a->messages() + m_b->messages();
        QCOMPARE(told.count(QStringLiteral("Se ha realizado 1 apunte automático.")), rearmed ? 2 : 1);
    }

    // Fields added by two devices at once are both kept; a change whose answer was lost is settled and
    // can be made again.
    void schemaChangesKept_data()
    {
        QTest::addColumn<bool>("concurrent");
        QTest::newRow("two devices at once") << true;
        QTest::newRow("lost answer") << false;
    }
    void schemaChangesKept()
    {
        QFETCH(bool, concurrent);
        QVERIFY(signInBoth());
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        const QByteArray write("PUT /devstoreaccount1/SCHEMA(");
        (*m_a)->AzureConnectionInfo.tableEndpoint = proxy.url();
        if (concurrent) {
            proxy.failAt(write, 1, FaultProxy::Fault::Hold);
            whenHeld(proxy, [&] {
                QVERIFY((*m_b)->AlterSchema(QStringLiteral("CUENTAS"), QStringLiteral("DeB"), QStringLiteral("number"),
                                            QStringLiteral("INSERT")));
                proxy.release();
            });
        } else {
            proxy.failAt(write, 1, FaultProxy::Fault::Reset);
        }
        QVERIFY((*m_a)->AlterSchema(QStringLiteral("CUENTAS"), QStringLiteral("DeA"), QStringLiteral("string"), QStringLiteral("INSERT")));
        QVERIFY((*m_a)->AlterSchema(QStringLiteral("CUENTAS"), QStringLiteral("DeA"), QStringLiteral("string"), QStringLiteral("INSERT")));
        const CloudRow schema = cloudRow(QStringLiteral("schema"), m_user, QStringLiteral("CUENTAS"));
        QCOMPARE(schema.value(QStringLiteral("DeA")), QStringLiteral("string"));
        QCOMPARE(schema.value(QStringLiteral("DeB")), concurrent ? QStringLiteral("number") : QString());
        QCOMPARE(schema.value(QStringLiteral("Descripcion")), QStringLiteral("string"));
        QCOMPARE(proxy.requests(write), concurrent ? 2 : 1);
        for (const CloudRow &row : (*m_a)->ListSchemas) {
            if (row.value(QStringLiteral("RowKey")) == QLatin1String("CUENTAS"))
                QCOMPARE(row.value(QStringLiteral("DeA")), QStringLiteral("string"));
        }
    }

    // A field another device adds ("Teléfono", a name beyond ASCII) reaches this device at its next pull,
    // with the values its rows hold, whenever they were written; a write of a row never erases a value this
    // device has not received, and clearing a value it holds clears it.
    void fieldOfAnotherDevice_data()
    {
        QTest::addColumn<QString>("learnedBy");
        QTest::addColumn<bool>("valueBefore");
        QTest::newRow("its definition pulled") << "definition" << false;
        QTest::newRow("a row's value pulled") << "value" << false;
        QTest::newRow("a value the cache left out, then its definition") << "definition" << true;
        QTest::newRow("a value the cache left out, then a new sign-in") << "sign-in" << true;
    }
    void fieldOfAnotherDevice()
    {
        QFETCH(QString, learnedBy);
        QFETCH(bool, valueBefore);
        const QString phone = QStringLiteral("Teléfono");
        TableClient client(LocalCloudStore::settings());
        CloudRow r1 = account(m_user, QStringLiteral("r1"), QStringLiteral("C1"), QStringLiteral("Banco"));
        if (valueBefore)   // written by a program of the store's, before any device knew the field
            r1.setColumn(phone, QStringLiteral("600 111 222"));
        QVERIFY(client.insertEntity(QStringLiteral("CUENTAS"), r1));
        QVERIFY(signInBoth());
        QCOMPARE(m_a->count(QStringLiteral("SELECT COUNT(*) FROM CUENTAS WHERE Descripcion = 'Banco'")), 1);

        // The other device adds the field and, when the row has no value yet, fills it.
        QVERIFY(CloudTestEnvironment::addTextFieldElsewhere(m_user, QStringLiteral("CUENTAS"), phone, phone));
        if (!valueBefore) {
            CloudRow filled = cloudRow(QStringLiteral("CUENTAS"), m_user, QStringLiteral("r1"));
            filled.setColumn(phone, QStringLiteral("600 111 222"));
            filled.deleteColumn(QStringLiteral("Timestamp"));
            QVERIFY(client.updateEntity(QStringLiteral("CUENTAS"), filled));
        }

        if (learnedBy == QLatin1String("definition")) {
            (*m_a)->QueryEntities(QStringLiteral("CAMPOS"));
            QVERIFY((*m_a)->FDConnectionLocal->GetFieldNames(QStringLiteral("CUENTAS")).contains(phone));
            if (valueBefore) {
                // Not received yet: changing the row leaves the value alone.
                QVERIFY(change(*m_a, QStringLiteral("r1"), QStringLiteral("UPDATE"), QStringLiteral("Caja")).written());
                QCOMPARE(cloudRow(QStringLiteral("CUENTAS"), m_user, QStringLiteral("r1")).value(phone), QStringLiteral("600 111 222"));
            }
            (*m_a)->QueryEntities(QStringLiteral("CUENTAS"));
        } else if (learnedBy == QLatin1String("value")) {
            (*m_a)->QueryEntities(QStringLiteral("CUENTAS"));
        } else {
            m_a.reset();
            m_a = std::make_unique<DataModuleFixture>(m_dataA->path());
            QVERIFY(m_a->signIn(m_user, Password, m_user));
        }
        QCOMPARE((*m_a)->FDConnectionLocal->ExecSQLScalar(QStringLiteral("SELECT [%1] FROM CUENTAS WHERE RowKey = 'r1'").arg(phone)).toString(),
                 QStringLiteral("600 111 222"));

        QVERIFY(change(*m_a, QStringLiteral("r1"), QStringLiteral("UPDATE"), QStringLiteral("Cuenta corriente")).written());
        CloudRow stored = cloudRow(QStringLiteral("CUENTAS"), m_user, QStringLiteral("r1"));
        QCOMPARE(stored.value(QStringLiteral("Descripcion")), QStringLiteral("Cuenta corriente"));
        QCOMPARE(stored.value(phone), QStringLiteral("600 111 222"));

        TFDTable *cuentas = standOn((*m_a)->Cuentas, QStringLiteral("r1"));
        QVERIFY(cuentas);
        cuentas->Edit();
        cuentas->FieldByName(phone)->Clear();
        QVERIFY((*m_a)->WriteEntity(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("UPDATE")).written());
        cuentas->Post();
        QCOMPARE(cloudRow(QStringLiteral("CUENTAS"), m_user, QStringLiteral("r1")).value(phone), QString());
        QCOMPARE(m_a->messages(), QStringList());
    }

    // Columns of a row that a device does not hold (a field it does not know, another program's) stay in
    // the cloud when the device changes, deletes or advances the row.
    void unknownColumnsKept_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("account changed") << "CUENTAS";
        QTest::newRow("account deleted") << "CUENTAS-DELETE";
        QTest::newRow("scheduled entry advanced") << "DIARIOPROGRAMADO";
    }
    void unknownColumnsKept()
    {
        QFETCH(QString, table);
        const bool scheduled = table == QLatin1String("DIARIOPROGRAMADO");
        CloudRow row = scheduled ? monthlyExpense(m_user)
                                 : account(m_user, QStringLiteral("r1"), QStringLiteral("C1"), QStringLiteral("Banco"));
        row.setColumn(QStringLiteral("NotaExterna"), QStringLiteral("no borrar"));
        const QString cloudTable = scheduled ? table : QStringLiteral("CUENTAS");
        QVERIFY(TableClient(LocalCloudStore::settings()).insertEntity(cloudTable, row));
        QVERIFY(signInBoth());
        if (scheduled)
            (*m_a)->qAutomaticInvoices();
        else
            QVERIFY(change(*m_a, QStringLiteral("r1"), table.endsWith(QLatin1String("DELETE")) ? QStringLiteral("DELETE") : QStringLiteral("UPDATE"),
                           QStringLiteral("Caja")).written());
        const CloudRow stored = cloudRow(cloudTable, m_user, row.value(QStringLiteral("RowKey")));
        QCOMPARE(stored.value(QStringLiteral("NotaExterna")), QStringLiteral("no borrar"));
        if (scheduled) {
            QVERIFY(stored.value(QStringLiteral("Fecha")).startsWith(nextMonth()));
            QCOMPARE(stored.value(QStringLiteral("Importe")), QStringLiteral("-650.0"));
        } else {
            QCOMPARE(stored.value(QStringLiteral("Descripcion")), QStringLiteral("Caja"));
        }
    }

    // Quitting the program while a write waits stops the write, which ends as not known. (Last: once the
    // application quits, no event loop runs again.)
    void quitWhileAWriteWaits()
    {
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        proxy.failAt("POST /devstoreaccount1/CUENTAS ", 1, FaultProxy::Fault::Hold);
        QVERIFY(signInThrough(proxy));
        TFDTable *cuentas = newAccount(QStringLiteral("C1"));
        whenHeld(proxy, [] { QCoreApplication::exit(0); });
        const CloudWriteResult result = (*m_a)->WriteEntity(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("INSERT"));
        QCOMPARE(int(result.outcome), int(CloudWriteResult::Unknown));
        QVERIFY2(result.reason.startsWith(QStringLiteral("Operación cancelada")), qPrintable(result.reason));
        QTRY_COMPARE(proxy.abandoned(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTwoDevices)
#include "tst_twodevices.moc"
