/*
 * Exercises the data module's account handling against a local cloud store whose template account
 * is ensured once at start. The tests cover refusing quoted names before any request, template
 * read-only and full access, the cached snapshot kept or dropped according to the remembered last
 * user, seeding of a new account even when the store's answer is lost, the growing wait after
 * wrong passwords, and the reversible EncodeDecode transform. Each test builds its own
 * DataModuleFixture over a fresh temporary directory; a second fixture over the same directory
 * sees what the first left there.
 */
#include "BlobClient.h"
#include "CloudTestEnvironment.h"
#include "LocalCloudStore.h"
#include "DataModuleFixture.h"
#include "FaultProxy.h"
#include "TFDConnection.h"
#include "TFDSQLiteBackup.h"
#include "TFDTable.h"
#include "TableClient.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

class TestAccounts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The Spanish locale is set for the whole run, so the money format built from QLocale's
        // currency symbol below matches what the module builds.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        // Fails the whole run with the notConfigured text when the local store's settings are
        // incomplete.
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        CloudTestEnvironment::ensureTemplate();
    }

    // A quote is refused before any request: the store is unreachable here and nothing throws.
    void quoteRefusedBeforeAnyRequest()
    {
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        // Nothing listens at this endpoint, so a request that reached the store would fail rather
        // than answer.
        fixture->AzureConnectionInfo.tableEndpoint = QStringLiteral("http://127.0.0.1:9/none");
        // A quote in the user name, or in the password, makes Login refuse; FindPassFromUser and
        // CreateAccount then give empty strings.
        QVERIFY(!fixture->Login(QStringLiteral("o'brien"), QStringLiteral("x"), QString()));
        QVERIFY(!fixture->Login(QStringLiteral("obrien"), QStringLiteral("x' or ''='"), QString()));
        QCOMPARE(fixture->FindPassFromUser(QStringLiteral("o'brien")), QString());
        QCOMPARE(fixture->CreateAccount(QStringLiteral("a'b"), QStringLiteral("x")), QString());
        // No account creation was started, and the partition key keeps its template value "tulp".
        QVERIFY(!fixture->bOnProcess);
        QCOMPARE(fixture->sPartitionKey, QStringLiteral("tulp"));
    }

    void templateAccess_data()
    {
        // The setting column is passed to the fixture as its second argument; the pass column is
        // the password tried for the template user "tulp".
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("edit");
        // Full access is accepted only when the setting names the same password. bEdit is expected
        // to be true in every row except the read-only sign-in, refused rows included.
        QTest::newRow("read-only") << "" << "tulp" << true << false;
        QTest::newRow("full access without setting") << "" << "verko" << false << true;
        QTest::newRow("full access with setting") << "verko" << "verko" << true << true;
        QTest::newRow("wrong password") << "verko" << "nada" << false << true;
    }
    void templateAccess()
    {
        QFETCH(QString, setting);
        QFETCH(QString, pass);
        QFETCH(bool, accepted);
        QFETCH(bool, edit);
        QTemporaryDir data;
        DataModuleFixture fixture(data.path(), setting);
        QCOMPARE(fixture.signIn(QStringLiteral("tulp"), pass), accepted);
        QCOMPARE(fixture->bEdit, edit);
        // sWLUser holds the signed-in name only after an accepted sign-in; otherwise it stays
        // empty.
        QCOMPARE(fixture->sWLUser, accepted ? QStringLiteral("tulp") : QString());
        if (accepted) {
            const QString money = QStringLiteral("#,##0.00 ") + QLocale().currencySymbol() + QStringLiteral(";;\"\"");
            QCOMPARE(fixture->sMoneyFormat, money);
            QCOMPARE(fixture->sMoneyTotalFormat, money);
            QCOMPARE(fixture->sPercent2d, QStringLiteral("#0.## %;;\"\""));
            // The template account carries eight PERIODICIDAD rows, which an accepted sign-in
            // copies into the local cache.
            QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM PERIODICIDAD")), 8);
        }
    }

    // Another user whose password equals the template's read-only password still gets edit rights
    // and a partition key of its own name. FindPassFromUser matches the exact name only, so an
    // extra character gives an empty string.
    void otherUserWithTemplatePasswordKeepsEdit()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("edit"));
        CloudTestEnvironment::addUser(user, QStringLiteral("tulp"));
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        QVERIFY(fixture.signIn(user, QStringLiteral("tulp")));
        QVERIFY(fixture->bEdit);
        QCOMPARE(fixture->sPartitionKey, user);
        QCOMPARE(fixture->FindPassFromUser(user), QStringLiteral("tulp"));
        QCOMPARE(fixture->FindPassFromUser(user + QStringLiteral("x")), QString());
    }

    // The snapshot is kept for the same last user and dropped, locally and in the cloud, for another.
    void lastUserDecidesSnapshot_data()
    {
        QTest::addColumn<bool>("sameUser");
        QTest::newRow("same last user") << true;
        QTest::newRow("different last user") << false;
    }
    void lastUserDecidesSnapshot()
    {
        QFETCH(bool, sameUser);
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("last"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        QTemporaryDir data;
        {
            // The inner scope destroys the first module before the second one opens the same
            // directory.
            DataModuleFixture first(data.path());
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
            // The MARKER table is created only locally, then backed up to DB.db under sPath and
            // uploaded as the last snapshot, so its presence after the next sign-in shows whether
            // that snapshot was used.
            first->FDConnectionLocal->ExecSQL(QStringLiteral("CREATE TABLE MARKER(x)"));
            first->FDSQLiteBackup->Backup(first->FDConnectionLocal, first->sPath + QStringLiteral("DB.db"));
            first->UploadLastDB();
        }
        DataModuleFixture second(data.path());
        // The third argument is the remembered last user; only when it names the signing-in user
        // is MARKER expected back.
        QVERIFY(second.signIn(user, QStringLiteral("pw"), sameUser ? user : QStringLiteral("otro@example.com")));
        QCOMPARE(second->FDConnectionLocal->GetTableNames().contains(QStringLiteral("MARKER")), sameUser);
    }

    // A cache left by another user is dropped before anything of it is read, whatever the remembered last
    // user says; that user's own cloud snapshot stays.
    void cacheOfAnotherUserDropped_data()
    {
        QTest::addColumn<bool>("lastIsNewUser");
        QTest::newRow("empty last user") << false;
        QTest::newRow("last user names the new one") << true;
    }
    void cacheOfAnotherUserDropped()
    {
        QFETCH(bool, lastIsNewUser);
        const QString owner = LocalCloudStore::uniqueName(QStringLiteral("owner"));
        const QString other = LocalCloudStore::uniqueName(QStringLiteral("other"));
        CloudTestEnvironment::addUser(owner, QStringLiteral("pw"));
        CloudTestEnvironment::addUser(other, QStringLiteral("pw"));
        // The row is written straight to the cloud DIARIO table under the owner's partition, so
        // the owner's cache holds exactly one diary row after sign-in.
        CloudRow row;
        row.setColumn(QStringLiteral("PartitionKey"), owner);
        row.setColumn(QStringLiteral("RowKey"), QStringLiteral("private"));
        row.setColumn(QStringLiteral("CONCEPTOSConcepto"), QStringLiteral("Nómina"));
        QVERIFY(TableClient(LocalCloudStore::settings()).insertEntity(QStringLiteral("DIARIO"), row));
        QTemporaryDir data;
        {
            DataModuleFixture first(data.path());
            QVERIFY(first.signIn(owner, QStringLiteral("pw")));
            QCOMPARE(first.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 1);
        }
        // Counts diary rows in the cache that belong to any partition other than the user now
        // signed in.
        const QString foreignRows = QStringLiteral("SELECT COUNT(*) FROM DIARIO WHERE PartitionKey <> '%1'").arg(other);
        {
            DataModuleFixture second(data.path());
            // With either an empty last user or the new user's own name remembered, none of the
            // owner's rows may be found.
            QVERIFY(second.signIn(other, QStringLiteral("pw"), lastIsNewUser ? other : QString()));
            QCOMPARE(second.count(foreignRows), 0);
        }
        // Nor did the other user's snapshot take the rows along.
        QTemporaryDir elsewhere;
        // A fresh directory leaves only the other user's cloud snapshot to restore from, so a
        // foreign row found here would have come through that snapshot.
        DataModuleFixture third(elsewhere.path());
        QVERIFY(third.signIn(other, QStringLiteral("pw")));
        QCOMPARE(third.count(foreignRows), 0);
        QByteArray bytes;
        // The owner's own lastdb blob must still be present.
        QVERIFY(BlobClient(LocalCloudStore::settings()).getBlob(QStringLiteral("lastdb"), owner, bytes));
    }

    // Also when the answer to the user row is lost after the store took it.
    void newAccountIsSeeded_data()
    {
        QTest::addColumn<bool>("answerLost");
        QTest::newRow("answered") << false;
        QTest::newRow("answer to the user row lost") << true;
    }
    void newAccountIsSeeded()
    {
        QFETCH(bool, answerLost);
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("new")) + QStringLiteral("@example.com");
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        // The proxy counts requests; only when answerLost is set does the endpoint point at it, so
        // without it the count stays 0.
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        if (answerLost) {
            // The first POST to SYSTEMUSERS is passed to the store, but its connection is reset,
            // so the user row exists while the module sees no answer; CreateAccount must still
            // return an empty string.
            proxy.failAt("POST /devstoreaccount1/SYSTEMUSERS ", 1, FaultProxy::Fault::Reset);
            fixture->AzureConnectionInfo.tableEndpoint = proxy.url();
        }
        QCOMPARE(fixture->CreateAccount(user, QStringLiteral("secreto")), QString());
        QCOMPARE(proxy.requests("POST /devstoreaccount1/SYSTEMUSERS "), answerLost ? 1 : 0);
        // bOnProcess stays true after CreateAccount, and the sign-in that follows clears it.
        QVERIFY(fixture->bOnProcess);
        QVERIFY(fixture->Login(user, QStringLiteral("secreto"), QString()));
        // The sign-in that follows the creation opens the seeded account whole: settings, schemas, formats.
        QVERIFY(!fixture->bOnProcess);
        // The seeded account is expected to hold ten schemas, the template's eight PERIODICIDAD
        // rows, the report 30.txt and at least one script.
        QCOMPARE(fixture->ListSchemas.size(), 10);
        QVERIFY(!fixture->Configuracion->IsEmpty());
        QVERIFY2(fixture->sMoneyFormat.startsWith(QStringLiteral("#,##0.00 ")), qPrintable(fixture->sMoneyFormat));
        QVERIFY(fixture.waitForSynchronisation());
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM PERIODICIDAD")), 8);
        QVERIFY(fixture.count(QStringLiteral("SELECT COUNT(*) FROM INFORMES WHERE Nombre = '30.txt'")) == 1);
        QVERIFY(fixture.count(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS")) > 0);
        TableClient client(LocalCloudStore::settings());
        const QString filter = QStringLiteral("PartitionKey eq '%1'").arg(user);
        // Exactly one SYSTEMUSERS row exists for the address, even when its first POST lost its
        // answer.
        QCOMPARE(client.queryEntities(QStringLiteral("SYSTEMUSERS"), filter, 1000).rows.size(), 1);
        const QList<CloudRow> settings = client.queryEntities(QStringLiteral("CONFIGURACION"), filter, 1000).rows;
        QCOMPARE(settings.size(), 1);
        // The account is its own: its settings name it by its address, and the template keeps its name.
        QCOMPARE(settings.first().value(QStringLiteral("Nombre")), user);
        QCOMPARE(settings.first().value(QStringLiteral("Email")), user);
        QCOMPARE(fixture->Configuracion->FieldByName(QStringLiteral("Nombre"))->AsString(), user);
        const QList<CloudRow> templateSettings
            = client.queryEntities(QStringLiteral("CONFIGURACION"), QStringLiteral("PartitionKey eq 'tulp'"), 1000).rows;
        QCOMPARE(templateSettings.size(), 1);
        QCOMPARE(templateSettings.first().value(QStringLiteral("Nombre")), QStringLiteral("Cuenta de plantilla"));
        QCOMPARE(client.queryEntities(QStringLiteral("SCHEMA"), filter, 1000).rows.size(), 10);
        QCOMPARE(client.queryEntities(QStringLiteral("PERIODICIDAD"), filter, 1000).rows.size(), 8);
    }

    // Wrong passwords are slowed down: after a few, each makes the next try wait, longer every time.
    // While it waits even the right password is refused without asking the store; a right one afterwards
    // starts again.
    void wrongPasswordsWaitLonger()
    {
        // The throttle reads time from the now variable through the lambda, so the test moves the
        // clock by hand instead of sleeping.
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("thr"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        qint64 now = 0;
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        fixture->SignInAttempts = AttemptThrottle([&now] { return now; });
        QList<qint64> waits;
        // The first three wrong passwords cost no wait; from the fourth, the wait doubles: 1000,
        // 2000, 4000, 8000 ms. The clock is advanced by each wait except the last, so the last
        // wait is still running afterwards.
        for (int i = 0; i < 7; ++i) {
            QVERIFY(!fixture->Login(user, QStringLiteral("mala"), QString()));
            waits << fixture->SignInAttempts.waitMsecs();
            if (i < 6)
                now += waits.last();
        }
        QCOMPARE(waits, (QList<qint64>{0, 0, 0, 1000, 2000, 4000, 8000}));
        const QString endpoint = fixture->AzureConnectionInfo.tableEndpoint;
        fixture->AzureConnectionInfo.tableEndpoint = QStringLiteral("http://127.0.0.1:9/none");   // a request would fail
        // The right password is refused while the 8 s wait runs, and the unreachable endpoint is
        // not contacted; the message names the remaining seconds.
        QVERIFY(!fixture->Login(user, QStringLiteral("pw"), QString()));
        QCOMPARE(fixture->SignInAttempts.waitMessage(),
                 QStringLiteral("Demasiados intentos fallidos. Espere 8 segundos antes de volver a intentarlo."));
        fixture->AzureConnectionInfo.tableEndpoint = endpoint;
        // Once the clock passes the last wait, the right password signs in and resets the count,
        // so the next wrong one costs no wait.
        now += 8000;
        QVERIFY(fixture.signIn(user, QStringLiteral("pw")));
        QVERIFY(!fixture->Login(user, QStringLiteral("mala"), QString()));
        QCOMPARE(fixture->SignInAttempts.waitMsecs(), 0);
    }

    void encodeDecode()
    {
        const QString text = QStringLiteral("usuario@example.com|cla|ve con ñ y €") + QString(40, QLatin1Char('x'));
        const QString scrambled = TDataModuleMain::EncodeDecode(text);
        // The transform keeps the length and applying it twice returns the text, so it both
        // scrambles and unscrambles; an empty string stays empty.
        QCOMPARE(scrambled.size(), text.size());
        QVERIFY(scrambled != text);
        QCOMPARE(TDataModuleMain::EncodeDecode(scrambled), text);
        QCOMPARE(TDataModuleMain::EncodeDecode(QString()), QString());
        // Transforming 65 NUL characters must give output whose 65th character repeats its first
        // and whose first 64 are printable ASCII. Transforming three characters of that output
        // gives three NULs.
        const QString zeros(65, QChar(0));
        const QString key = TDataModuleMain::EncodeDecode(zeros);
        QCOMPARE(key.at(64), key.at(0));
        for (QChar c : key.left(64))
            QVERIFY(c.unicode() >= 32 && c.unicode() <= 126);
        QCOMPARE(TDataModuleMain::EncodeDecode(key.left(3)), QString(3, QChar(0)));
    }
};

// Runs without a GUI application, since only the data module is exercised.
QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
