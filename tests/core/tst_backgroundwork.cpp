#include "CloudTestEnvironment.h"
#include "DataModuleFixture.h"
#include "FaultProxy.h"
#include "LocalCloudStore.h"
#include "TFDConnection.h"
#include "TFDSQLiteBackup.h"
#include "TFDTable.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

namespace {
// A new user signed in through a proxy in front of the store's tables or blobs (service) that holds the first
// request whose request line contains pattern.
struct HeldSignIn {
    HeldSignIn(const QString &service, const QByteArray &pattern)
        : user(LocalCloudStore::uniqueName(QStringLiteral("held"))), proxy(service), fixture(data.path())
    {
        proxy.failAt(pattern, 1, FaultProxy::Fault::Hold);
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        CloudSettings &settings = fixture->AzureConnectionInfo;
        (service == settings.tableEndpoint ? settings.tableEndpoint : settings.blobEndpoint) = proxy.url();
    }
    // Signs in and waits until the proxy holds the request.
    bool signedIn()
    {
        return fixture->Login(user, QStringLiteral("pw"), QString())
               && QTest::qWaitFor([this] { return proxy.holding(); });
    }

    QString user;
    FaultProxy proxy;
    QTemporaryDir data;
    DataModuleFixture fixture;
};
}

// Background work of the data module (the synchronisation after sign-in, the seeding of a new account)
// against a store whose answers the test holds back.
class TestBackgroundWork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        CloudTestEnvironment::ensureTemplate();
    }

    // Quitting while a request of the work is unanswered stops the work and waits for it: the request is
    // given up before the module is gone, and the next sign-in works from what was left.
    void quittingStopsTheWork_data()
    {
        QTest::addColumn<QByteArray>("heldRequest");
        QTest::addColumn<bool>("newAccount");
        QTest::newRow("mid-pull") << QByteArray("/DIARIO()") << false;
        QTest::newRow("mid-seeding") << QByteArray("/SCHEMA HTTP") << true;
    }
    void quittingStopsTheWork()
    {
        QFETCH(QByteArray, heldRequest);
        QFETCH(bool, newAccount);
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("quit"));
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        proxy.failAt(heldRequest, 1, FaultProxy::Fault::Hold);
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        fixture->AzureConnectionInfo.tableEndpoint = proxy.url();
        if (newAccount) {
            QCOMPARE(fixture->CreateAccount(user, QStringLiteral("pw")), QString());
        } else {
            CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
            QVERIFY(fixture->Login(user, QStringLiteral("pw"), QString()));
        }
        QTRY_VERIFY(proxy.holding());

        fixture.destroyModule();
        QTRY_COMPARE(proxy.abandoned(), 1);
        proxy.release();

        DataModuleFixture next(data.path());
        QVERIFY(next.signIn(user, QStringLiteral("pw"), user));
        QVERIFY(next.messages().isEmpty());
    }

    // A table the synchronisation is still pulling is not pulled again for a window that needs it (a list
    // opening): the window waits for that pull with the events handled, so the progress goes on showing.
    void tableBeingPulledIsAwaited()
    {
        HeldSignIn held(LocalCloudStore::settings().tableEndpoint, "/DIARIO()");
        QVERIFY(held.signedIn());
        QString shownWhileWaiting;
        QTimer::singleShot(50, [&] {
            // The other tables' pulls run beside it and end meanwhile.
            (void)QTest::qWaitFor([&] { return held.fixture->sTableSync() == QLatin1String("DIARIO"); });
            shownWhileWaiting = held.fixture->sTableSync();
            held.proxy.release();
        });
        held.fixture->QueryEntities(QStringLiteral("DIARIO"), held.fixture->Diario);
        QCOMPARE(shownWhileWaiting, QStringLiteral("DIARIO"));
        QCOMPARE(held.proxy.requests("/DIARIO()"), 1);
        QVERIFY(held.fixture.waitForSynchronisation());
        QVERIFY(held.fixture.messages().isEmpty());
    }

    // The hand-back saves, zips and uploads the cache away from the main thread, which goes on handling its
    // events while the upload is unanswered; the synchronisation ends once it is answered.
    void handBackLeavesTheMainThreadFree()
    {
        HeldSignIn held(LocalCloudStore::settings().blobEndpoint, "PUT ");
        QVERIFY(held.signedIn());
        QVERIFY(held.fixture->bOnExecute);
        QCOMPARE(held.fixture->FDSQLiteBackup->Tag(), 0);
        held.proxy.release();
        QVERIFY(held.fixture.waitForSynchronisation());
        QVERIFY(!held.fixture->bOnExecute);
        QVERIFY(held.fixture.messages().isEmpty());
    }

    // While a new account is seeded and its first synchronisation runs, the progress shows the
    // synchronisation's table with its own count.
    void progressWhileSeedingAndPulling()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("prog"));
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        proxy.failAt("/DIARIO()", 1, FaultProxy::Fault::Hold);
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        fixture->AzureConnectionInfo.tableEndpoint = proxy.url();
        QCOMPARE(fixture->CreateAccount(user, QStringLiteral("pw")), QString());
        QVERIFY(fixture->Login(user, QStringLiteral("pw"), QString()));
        QTRY_VERIFY(proxy.holding());
        QTRY_VERIFY_WITH_TIMEOUT(!fixture->bOnProcess, 60000);   // the seeding copied its five tables meanwhile
        // The tables are pulled side by side: the held one is shown once the others are in.
        QTRY_COMPARE(fixture->syncProgress().table, QStringLiteral("DIARIO"));

        const TDataModuleMain::SyncProgress progress = fixture->syncProgress();
        QCOMPARE(progress.table, QStringLiteral("DIARIO"));
        QCOMPARE(progress.rows, 0);
        QCOMPARE(fixture->sTableSync(), QStringLiteral("DIARIO"));
        proxy.release();
        QVERIFY(fixture.waitForSynchronisation());
    }
};

QTEST_GUILESS_MAIN(TestBackgroundWork)
#include "tst_backgroundwork.moc"
