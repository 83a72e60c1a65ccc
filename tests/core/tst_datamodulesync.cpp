/*
 * Integration tests of how the data module keeps its local SQLite cache in step with a cloud table
 * store and a blob store reached through LocalCloudStore settings. Each test makes a unique user
 * and writes rows straight into the store with TableClient. It then signs in through a
 * DataModuleFixture over a temporary data folder and checks the cache with SQL counts, the
 * module's messages, and whether a "lastdb" blob exists for the user. FaultProxy sits between
 * module and store where a test needs a query page cut, held or preceded by other writes. Fixtures
 * run in turn over one folder, or over a fresh folder standing for another device, so state passes
 * between sign-ins only through folder files and the cloud.
 */
#include "BlobClient.h"
#include "CloudTestEnvironment.h"
#include "FaultProxy.h"
#include "LocalCloudStore.h"
#include "DataModuleFixture.h"
#include "StoreLimitError.h"
#include "StoreLimits.h"
#include "TFDConnection.h"
#include "TFDSQLiteBackup.h"
#include "TDataSet.h"
#include "TFDTable.h"
#include "TField.h"
#include "TableClient.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>
#include <vector>

#include <zip.h>

namespace {
// Builds a DIARIO row in the user's partition: ID_DIARIO is the first four characters of the key,
// the date is typed Edm.DateTime, and the amount has one decimal, so 12 is sent as "12.0" typed
// Edm.Double.
CloudRow journalRow(const QString &user, const QString &rowKey, double amount)
{
    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), user);
    row.setColumn(QStringLiteral("RowKey"), rowKey);
    row.setColumn(QStringLiteral("ID_DIARIO"), rowKey.left(4));
    row.setColumn(QStringLiteral("Fecha"), QStringLiteral("2021-03-05T00:00:00.000Z"), QStringLiteral("Edm.DateTime"));
    row.setColumn(QStringLiteral("Importe"), QString::number(amount, 'f', 1), QStringLiteral("Edm.Double"));
    row.setColumn(QStringLiteral("CONCEPTOSConcepto"), QStringLiteral("Compra"));
    return row;
}

// Keys that sort the later rows first, as the program makes them.
QString newestFirstKey(int i)
{
    // The key is k followed by 9999999 - i padded to seven digits: i = 0 gives k9999999 and i = 1
    // gives k9998; rather, k9999998, so a larger i sorts earlier, and the padding holds only while
    // i stays at or below 9999999.
    return QStringLiteral("k%1").arg(9999999 - i, 7, 10, QLatin1Char('0'));
}

// count journal rows, inserted about in the order of i by a few writers at once.
void insertJournal(const QString &user, int count)
{
    // Thread w inserts i = w, w + 4, w + 8 and so on, so the four threads together insert each
    // index from 0 to count - 1 once, each through its own TableClient.
    const int writers = 4;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([=] {
            TableClient client(LocalCloudStore::settings());
            for (int i = w; i < count; i += writers)
                client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, newestFirstKey(i), i));
        });
    }
    // Every thread is joined before returning, so all inserts have finished when the caller goes
    // on.
    for (std::thread &thread : threads)
        thread.join();
}

// True when the lastdb container holds a blob named after the user; the bytes are fetched and
// dropped.
bool hasSnapshot(const QString &user)
{
    QByteArray bytes;
    return BlobClient(LocalCloudStore::settings()).getBlob(QStringLiteral("lastdb"), user, bytes);
}

QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A snapshot file damaged as a disk or a transfer may: the definition of CONFIGURACION made unreadable,
// or the start of the page that holds the table at rootPage overwritten.
QByteArray damaged(QByteArray database, const QString &damage, qint64 rootPage)
{
    // Schema damage changes one letter of the CREATE TABLE text so SQLite can no longer parse that
    // definition; if the text is not found the bytes come back unchanged, which the caller's
    // inequality check catches.
    if (damage == QLatin1String("schema")) {
        const QByteArray definition("CREATE TABLE \"CONFIGURACION\"");
        const qsizetype at = database.indexOf(definition);
        if (at >= 0)
            database.replace(at, definition.size(), "CREATE TABXE \"CONFIGURACION\"");
    } else {
        // The page size is the big-endian 16-bit value at offset 16 of the SQLite header, and page
        // n starts at (n - 1) * pageSize, so with 4096-byte pages root page 3 is overwritten from
        // byte 8192 for 16 bytes.
        const qint64 pageSize = (quint8(database.at(16)) << 8) | quint8(database.at(17));
        database.replace((rootPage - 1) * pageSize, 16, QByteArray(16, '\xff'));
    }
    return database;
}

// Read, written and run only by its owner: 0600 for a file, 0700 for a folder.
bool ownerOnly(const QString &path, bool folder)
{
    // The User flags can be set alongside the owner's for a file the current user owns, so they
    // are masked out; any group or other bit left over makes the comparison fail.
    const QFileDevice::Permissions userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    QFileDevice::Permissions expected = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (folder)
        expected |= QFileDevice::ExeOwner;
    return (QFile::permissions(path) & ~userBits) == expected;
}
}

// Each slot stands alone, with its own user from uniqueName and its own temporary folders.
class TestDataModuleSync : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Without a configured store the run stops with the notConfigured text; ensureTemplate
        // prepares the template schema rows that a new user's first sign-in copies.
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        CloudTestEnvironment::ensureTemplate();
    }

    // First opening pulls everything; the next one restores the snapshot and pulls only newer rows.
    void snapshotAndIncrementalPull()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("sync"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        TableClient client(LocalCloudStore::settings());
        for (int i = 0; i < 3; ++i)
            QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("r%1").arg(i), 10 + i)));

        QTemporaryDir data;
        {
            DataModuleFixture first(data.path());
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
            // A first sign-in with no snapshot pulls all three cloud rows.
            QCOMPARE(first.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 3);
            // The ten tables and the two of the record of their synchronisation.
            QCOMPARE(first->FDConnectionLocal->GetTableNames().size(), 12);
            // bOnExecute is false once signIn returns, so the synchronisation has finished.
            QVERIFY(!first->bOnExecute);
            QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("DB.db"))));
            QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("DB.zip"))));
            QVERIFY(first.messages().isEmpty());
            // The user had no schema rows: the template's were copied under the user's partition.
            QCOMPARE(client.queryEntities(QStringLiteral("schema"), QStringLiteral("PartitionKey eq '%1'").arg(user), 1000).rows.size(), 10);

            // A local change that only the snapshot knows, and a new cloud row.
            first->FDConnectionLocal->ExecSQL(QStringLiteral("UPDATE DIARIO SET Importe = 999 WHERE RowKey = 'r0'"));
            // Backup writes the live cache to DB.db and UploadLastDB sends it as the user's
            // snapshot, so the amount 999 exists in the snapshot only, while the cloud row still
            // holds 10.
            first->FDSQLiteBackup->Backup(first->FDConnectionLocal, first->sPath + QStringLiteral("DB.db"));
            first->UploadLastDB();
        }
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("r9"), 5)));
        // With DB.db gone, the second fixture has to start from the cloud snapshot.
        QFile::remove(data.filePath(QStringLiteral("DB.db")));

        DataModuleFixture second(data.path());
        QVERIFY(second.signIn(user, QStringLiteral("pw"), user));
        QCOMPARE(second.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 4);
        // 999 survives, so the incremental pull did not fetch r0 again from the cloud.
        QCOMPARE(second.count(QStringLiteral("SELECT Importe FROM DIARIO WHERE RowKey = 'r0'")), 999);
        QCOMPARE(second.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO WHERE RowKey = 'r9'")), 1);
        QCOMPARE(second->Diario->RecordCount(), 4);
        // One SYNCSTATE record for DIARIO in this partition after the pull.
        QCOMPARE(second.count(
                     QStringLiteral("SELECT COUNT(*) FROM SYNCSTATE WHERE TableName = 'DIARIO' AND PartitionKey = '%1'")
                         .arg(user)),
                 1);
        // The stored time stamps are 28 characters long.
        QCOMPARE(second.count(QStringLiteral("SELECT MIN(LENGTH(Timestamp)) FROM DIARIO")), 28);
    }

    // Soft deletes remove cached rows and never create rows that were not cached.
    void softDeletes()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("del"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        TableClient client(LocalCloudStore::settings());
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("keep"), 1)));
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("gone"), 2)));
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        QVERIFY(fixture.signIn(user, QStringLiteral("pw")));

        QVERIFY(fixture->Diario->Locate(QStringLiteral("RowKey"), QStringLiteral("gone")));
        // The lower-case word "delete" is accepted, and 'gone' is deleted through the store.
        QVERIFY(fixture->SaveEntities(fixture->Diario, QStringLiteral("DIARIO"), QStringLiteral("delete")));
        CloudRow never = journalRow(user, QStringLiteral("never"), 3);
        // A row written already flagged Deleted was never cached, so the pull must not create it.
        never.setColumn(QStringLiteral("Deleted"), QStringLiteral("true"), QStringLiteral("Edm.Boolean"));
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), never));
        CloudRow notDeleted = journalRow(user, QStringLiteral("falseflag"), 4);
        // A Deleted column that is false leaves the row an ordinary one, so it is cached.
        notDeleted.setColumn(QStringLiteral("Deleted"), QStringLiteral("false"), QStringLiteral("Edm.Boolean"));
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), notDeleted));
        QThread::msleep(5);

        fixture->QueryEntities(QStringLiteral("DIARIO"));
        // Two rows remain, keep and falseflag: 'gone' is removed and 'never' is not added.
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 2);
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO WHERE RowKey IN ('keep','falseflag')")), 2);
        QCOMPARE(fixture->Diario->Tag(), -1);
        QCOMPARE(fixture->Diario->RecordCount(), 2);
        // A second pull right after may receive recent rows again; they change nothing.
        fixture->QueryEntities(QStringLiteral("DIARIO"));
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 2);
        QVERIFY(fixture.messages().isEmpty());
    }

    // A value that cannot be read is stored as null; the row, the rows around it and the pull go on, and
    // the user is told once which table and row held it.
    void unreadableValueStoredAsNull_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("type");
        // These rows send the text with no type, so the local column's kind decides how it is
        // read.
        QTest::newRow("text in a number") << "DIARIO" << "Importe" << "doce euros" << "";
        QTest::newRow("word in a Boolean") << "DIARIO" << "Punteado" << QString::fromUtf8("sí") << "";
        // A well-formed date text naming a day that does not exist.
        QTest::newRow("invalid date") << "DIARIO" << "Fecha" << "2021-02-30T00:00:00.000Z" << "Edm.DateTime";
        QTest::newRow("bad Base64") << "CONFIGURACION" << "ImagenFondo" << "no es base64!" << "Edm.Binary";
        QTest::newRow("infinite number") << "DIARIO" << "Importe" << "Infinity" << "Edm.Double";
    }
    void unreadableValueStoredAsNull()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, type);
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("bad"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        TableClient client(LocalCloudStore::settings());
        // All three rows carry "kept" in both Email and CONCEPTOSConcepto, so one loop serves
        // DIARIO and CONFIGURACION; only b2 gets the unreadable column.
        for (const char *key : {"b1", "b2", "b3"}) {
            CloudRow row;
            row.setColumn(QStringLiteral("PartitionKey"), user);
            row.setColumn(QStringLiteral("RowKey"), QString::fromLatin1(key));
            row.setColumn(QStringLiteral("Email"), QStringLiteral("kept"));
            row.setColumn(QStringLiteral("CONCEPTOSConcepto"), QStringLiteral("kept"));
            if (qstrcmp(key, "b2") == 0)
                row.setColumn(column, value, type);
            QVERIFY(client.insertEntity(table, row));
        }
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        QVERIFY(fixture.signIn(user, QStringLiteral("pw")));
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 3);
        // Only b2's unreadable column is null; the bracket quoting keeps the column name a plain
        // identifier.
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RowKey = 'b2' AND [%2] IS NULL")
                                   .arg(table, column)),
                 1);
        const QString kept =
            table == QLatin1String("DIARIO") ? QStringLiteral("CONCEPTOSConcepto") : QStringLiteral("Email");
        // Every row's kept column still holds its value, so neither b2 nor its neighbours were
        // dropped.
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE [%2] = 'kept'").arg(table, kept)), 3);
        QCOMPARE(fixture.messages().size(), 1);
        const QString message = fixture.messages().first();
        // The single message names the table, the row and the column in the form "TABLE, fila b2:
        // column".
        QVERIFY2(message.contains(table + QStringLiteral(", fila b2: ") + column), qPrintable(message));
        QVERIFY(!message.contains(QLatin1String("b1")) && !message.contains(QLatin1String("b3")));
        // The pull completed: the snapshot went up.
        QVERIFY(hasSnapshot(user));
    }

    // A connection cut at a middle page: the sign-in says so and keeps its cache to itself; the next
    // synchronisation on this device, and then the first on another, have every row.
    void cutConnectionLosesNothing()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("cut"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        // 2500 rows is enough for the DIARIO query to span three pages.
        const int rows = 2500;   // three pages
        insertJournal(user, rows);
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        // The DIARIO query's second request is reset, so the pull breaks after part of the rows
        // has arrived.
        proxy.failAt("/DIARIO()", 2, FaultProxy::Fault::Reset);

        QTemporaryDir device;
        {
            DataModuleFixture first(device.path());
            // Only this fixture's table endpoint goes through the proxy; the later fixtures reach
            // the store directly.
            first->AzureConnectionInfo.tableEndpoint = proxy.url();
            QSignalSpy failed(first.module(), &TDataModuleMain::synchronisationFailed);
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
            // The failure is signalled once; its first argument is the message, which must say the
            // synchronisation did not complete and name DIARIO.
            QCOMPARE(failed.size(), 1);
            const QString message = failed.first().first().toString();
            QVERIFY2(message.contains(QLatin1String("no se ha completado"))
                         && message.contains(QLatin1String("DIARIO:")),
                     qPrintable(message));
            // The same text is the only message the user gets.
            QCOMPARE(first.messages(), QStringList{message});
            // The cache is partial and no snapshot goes up, so another device cannot start from
            // incomplete data.
            QVERIFY(first.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")) < rows);
            QVERIFY(!hasSnapshot(user));
        }
        {
            DataModuleFixture again(device.path());
            QVERIFY(again.signIn(user, QStringLiteral("pw"), user));
            // The next sign-in on the same folder holds all 2500 rows, without a message, and then
            // uploads a snapshot.
            QCOMPARE(again.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), rows);
            QVERIFY(again.messages().isEmpty());
            QVERIFY(hasSnapshot(user));
        }
        QTemporaryDir otherDevice;
        DataModuleFixture other(otherDevice.path());
        QVERIFY(other.signIn(user, QStringLiteral("pw")));
        // A device with an empty folder also ends with every row.
        QCOMPARE(other.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), rows);
    }

    // Another device writes a new row, and changes an old one, while a two-page pull runs: the new row
    // sorts onto the page already read and arrives with the next synchronisation.
    void rowWrittenBetweenPagesArrivesNext()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("mid"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        const int rows = 1500;
        insertJournal(user, rows);
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        // Before the second DIARIO request the callback inserts key newestFirstKey(1500), which
        // sorts before every existing key, and rewrites row 0 with the amount 8.
        proxy.runBefore("/DIARIO()", 2, [user] {
            TableClient client(LocalCloudStore::settings());
            client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, newestFirstKey(rows), 7));
            client.updateEntity(QStringLiteral("DIARIO"), journalRow(user, newestFirstKey(0), 8));
        });

        const QString amountOf = QStringLiteral("SELECT Importe FROM DIARIO WHERE RowKey = '%1'");
        QTemporaryDir device;
        {
            DataModuleFixture first(device.path());
            first->AzureConnectionInfo.tableEndpoint = proxy.url();
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
            // The pull took exactly two DIARIO requests through the proxy.
            QCOMPARE(proxy.requests("/DIARIO()"), 2);
            // Row 0 ends the first sign-in with the amount 8 written during the pull.
            QCOMPARE(first.count(amountOf.arg(newestFirstKey(0))), 8);
        }
        DataModuleFixture next(device.path());
        QVERIFY(next.signIn(user, QStringLiteral("pw"), user));
        // 1501 rows: the 1500 written first plus the one inserted between pages, which arrives
        // with this next synchronisation carrying its amount 7.
        QCOMPARE(next.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), rows + 1);
        QCOMPARE(next.count(amountOf.arg(newestFirstKey(rows))), 7);
    }

    // A snapshot whose recorded lower bound, or (without a record) newest time stamp, is a crafted text
    // never widens the filter to other partitions.
    void craftedWatermarkPullsNoForeignRows_data()
    {
        QTest::addColumn<QString>("craft");
        // The crafted text replaces every watermark in SYNCSTATE, or, with SYNCSTATE dropped,
        // every DIARIO Timestamp, which the module then falls back on.
        QTest::newRow("sync record") << "UPDATE SYNCSTATE SET Watermark = '%1'";
        QTest::newRow("snapshot without record") << "DROP TABLE SYNCSTATE; UPDATE DIARIO SET Timestamp = '%1'";
    }
    void craftedWatermarkPullsNoForeignRows()
    {
        QFETCH(QString, craft);
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("own"));
        const QString foreign = LocalCloudStore::uniqueName(QStringLiteral("foreign"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        TableClient client(LocalCloudStore::settings());
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("mine"), 1)));
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(foreign, QStringLiteral("theirs"), 2)));

        QTemporaryDir data;
        {
            DataModuleFixture first(data.path());
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
            // As an SQL literal: its quotes doubled.
            const QString injected =
                QStringLiteral("2000-01-01T00:00:00.0000000Z'' or PartitionKey eq ''%1").arg(foreign);
            // Both forms end up in the uploaded snapshot, which the second fixture restores before
            // pulling.
            first->FDConnectionLocal->ExecSQL(craft.arg(injected));
            first->FDSQLiteBackup->Backup(first->FDConnectionLocal, first->sPath + QStringLiteral("DB.db"));
            first->UploadLastDB();
        }
        DataModuleFixture second(data.path());
        QVERIFY(second.signIn(user, QStringLiteral("pw"), user));
        // No row from the other partition reached the cache, and the user's own row is still
        // there.
        QCOMPARE(second.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO WHERE PartitionKey <> '%1'").arg(user)), 0);
        QCOMPARE(second.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO WHERE RowKey = 'mine'")), 1);
    }

    // A store that stops answering one table's query ends the synchronisation at the request limit with a
    // message naming that table. The other tables are pulled beside it meanwhile, none waiting for it, and
    // no snapshot goes up.
    void frozenStoreEndsSynchronisation()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("frz"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        // Hold leaves the first DIARIO request unanswered.
        proxy.failAt("/DIARIO()", 1, FaultProxy::Fault::Hold);
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        fixture->AzureConnectionInfo.tableEndpoint = proxy.url();
        // A two-second request limit lets the held request end the synchronisation quickly.
        fixture->AzureConnectionInfo.requestTimeoutSeconds = 2;
        QSignalSpy failed(fixture.module(), &TDataModuleMain::synchronisationFailed);
        QVERIFY(fixture->Login(user, QStringLiteral("pw"), QString()));
        QTRY_VERIFY(proxy.holding());
        // PERIODICIDAD and CONCEPTOS are requested while DIARIO is still held, so the tables are
        // pulled side by side rather than queued behind it.
        QTRY_VERIFY(proxy.requests("/PERIODICIDAD()") > 0 && proxy.requests("/CONCEPTOS()") > 0);
        QVERIFY(proxy.holding());
        QVERIFY(fixture.waitForSynchronisation());
        QCOMPARE(failed.size(), 1);
        const QString message = failed.first().first().toString();
        // The message names DIARIO with the store's timeout text and names neither of the tables
        // that finished.
        QVERIFY2(message.contains(QStringLiteral("DIARIO: El almacenamiento en la nube no respondió a tiempo")),
                 qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("PERIODICIDAD")) && !message.contains(QLatin1String("CONCEPTOS")),
                 qPrintable(message));
        // A synchronisation that failed uploads no snapshot.
        QVERIFY(!hasSnapshot(user));
    }

    // A damaged copy of the cache, on this device or in the cloud, is set aside and the rows come whole
    // from the cloud: the sign-in goes on with one message, and the snapshot that goes up next is sound.
    // Of the copies set aside, the newest three are kept.
    void damagedCopyIsSetAside_data()
    {
        QTest::addColumn<bool>("inTheCloud");      // else the file on this device
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("soundCloudCopy");   // a sound snapshot in the cloud beside a damaged local file
        QTest::addColumn<int>("setAsideBefore");
        QTest::newRow("local, definitions, no cloud snapshot") << false << "schema" << false << 0;
        QTest::newRow("local, table page, no cloud snapshot") << false << "page" << false << 0;
        QTest::newRow("local, beside a sound cloud snapshot") << false << "schema" << true << 0;
        QTest::newRow("cloud snapshot, definitions") << true << "schema" << false << 0;
        QTest::newRow("cloud snapshot, table page") << true << "page" << false << 0;
        // Three copies set aside earlier: with the new one only the newest three remain, so the
        // oldest, the first of earlier, is deleted.
        QTest::newRow("local, three copies set aside before") << false << "schema" << false << 3;
    }
    void damagedCopyIsSetAside()
    {
        QFETCH(bool, inTheCloud);
        QFETCH(QString, damage);
        QFETCH(bool, soundCloudCopy);
        QFETCH(int, setAsideBefore);
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("dmg"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        TableClient client(LocalCloudStore::settings());
        BlobClient blobs(LocalCloudStore::settings());
        for (int i = 0; i < 3; ++i)
            QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("r%1").arg(i), 10 + i)));
        QTemporaryDir data;
        const QString snapshot = data.filePath(QStringLiteral("DB.db"));
        qint64 rootPage = 0;
        {
            DataModuleFixture first(data.path());
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
            // The DIARIO root page number is read while the cache is open; damaged needs it for
            // page damage.
            rootPage = first.count(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'DIARIO'"));
        }
        const QByteArray bad = damaged(fileBytes(snapshot), damage, rootPage);
        // The damage must have changed the bytes, or the test would prove nothing.
        QVERIFY(bad != fileBytes(snapshot));
        // Cloud case: a throwaway fixture in another folder zips the damaged file with DoZip, and
        // the archive is uploaded as the user's snapshot; this folder's DB.db keeps the sound
        // bytes.
        if (inTheCloud) {
            QTemporaryDir packing;
            QFile file(packing.filePath(QStringLiteral("DB.db")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bad) == bad.size());
            file.close();
            DataModuleFixture zipper(packing.path());
            QVERIFY(zipper->DoZip(file.fileName()));
            QVERIFY(blobs.putBlockBlob(QStringLiteral("lastdb"), user, fileBytes(packing.filePath(QStringLiteral("DB.zip")))));
        } else {
            QFile file(snapshot);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bad) == bad.size());
            if (!soundCloudCopy)
                QVERIFY(blobs.deleteBlob(QStringLiteral("lastdb"), user));
        }
        // A row added since, which the rebuilt cache must hold, making four rows in all.
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("r9"), 5)));
        QStringList earlier;
        // The earlier copies are named so they sort before the copy this sign-in makes, as the
        // checks below rely on.
        for (int i = 1; i <= setAsideBefore; ++i) {
            earlier << QStringLiteral("DB.db.damaged-2020010%1-120000000").arg(i);
            QFile copy(data.filePath(earlier.last()));
            QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write("earlier") == 7);
        }

        {
            DataModuleFixture again(data.path());
            QVERIFY(again.signIn(user, QStringLiteral("pw"), user));
            QCOMPARE(again.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 4);
            // entryList sorts by name, so the last entry is the copy made by this sign-in.
            const QStringList aside = QDir(data.path()).entryList({QStringLiteral("DB.db.damaged-*")});
            if (soundCloudCopy) {
                // With a sound cloud snapshot beside the damaged local file, no message is given
                // and nothing is set aside.
                QVERIFY(again.messages().isEmpty());
                QVERIFY(aside.isEmpty());
            } else {
                QCOMPARE(again.messages().size(), 1);
                const QString message = again.messages().first();
                // The message says which copy was damaged and quotes the name of the file set
                // aside in «».
                QVERIFY2(message.contains(inTheCloud ? QStringLiteral("guardada en la nube estaba dañada")
                                                     : QStringLiteral("de este equipo estaba dañada"))
                             && message.contains(QStringLiteral("«%1»").arg(aside.value(aside.size() - 1))),
                         qPrintable(message));
                // Of the earlier copies the newest min(setAsideBefore, 2) are kept before the new
                // one: 3 earlier leaves earlier[1], earlier[2] and the new copy.
                QCOMPARE(aside.mid(0, aside.size() - 1), earlier.mid(earlier.size() - qMin(setAsideBefore, 2)));
                // The copy set aside holds exactly the damaged bytes.
                QCOMPARE(fileBytes(data.filePath(aside.last())), bad);
            }
        }
        QTemporaryDir otherDevice;
        DataModuleFixture other(otherDevice.path());
        QVERIFY(other.signIn(user, QStringLiteral("pw")));
        // Another device gets four rows with no message, so the snapshot uploaded after the
        // rebuild is sound.
        QCOMPARE(other.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 4);
        QVERIFY(other.messages().isEmpty());
    }

    // A recorded lower bound later than the store's own time is not trusted: the table comes whole, in
    // place of its local rows.
    void futureWatermarkPullsWhole()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("fut"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        TableClient client(LocalCloudStore::settings());
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("old"), 1)));
        QTemporaryDir data;
        {
            DataModuleFixture first(data.path());
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
            // The watermark is set far in the future, and a local-only ghost row with the same
            // time stamp is added; both go up in the snapshot.
            first->FDConnectionLocal->ExecSQL(QStringLiteral(
                "UPDATE SYNCSTATE SET Watermark = '2999-01-01T00:00:00.000Z' WHERE TableName = 'DIARIO';"
                "INSERT INTO DIARIO (PartitionKey, RowKey, Timestamp) VALUES ('%1', 'ghost', '2999-01-01T00:00:00.0000000Z')")
                                                  .arg(user));
            first->FDSQLiteBackup->Backup(first->FDConnectionLocal, first->sPath + QStringLiteral("DB.db"));
            first->UploadLastDB();
        }
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("new"), 2)));

        DataModuleFixture second(data.path());
        QVERIFY(second.signIn(user, QStringLiteral("pw"), user));
        QCOMPARE(second.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO WHERE RowKey IN ('old', 'new')")), 2);
        // Two rows only: the ghost is gone because DIARIO was replaced by a whole pull rather than
        // merged.
        QCOMPARE(second.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 2);
        // The far watermark was replaced; the text comparison with '2999' holds for any earlier
        // time stamp.
        QVERIFY(second.count(QStringLiteral("SELECT COUNT(*) FROM SYNCSTATE WHERE TableName = 'DIARIO' AND Watermark < '2999'"))
                == 1);
    }

    // The storage key, the passwords and the cache are their owner's only after a first start, also where
    // an earlier run left them open to everyone.
    void filesAreTheOwnersOnly()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("prm"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        QTemporaryDir data;
        // Group and others get read rights, and execute on folders, so the start of the test has
        // loose modes.
        const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther;
        const QFileDevice::Permissions openFolder =
            open | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QVERIFY(QDir(data.path()).mkdir(QStringLiteral("temp")));
        QFile cfg(data.filePath(QStringLiteral("cfg.ini")));
        QVERIFY(cfg.open(QIODevice::WriteOnly) && cfg.write("[Cloud]\n") > 0);
        cfg.close();
        QVERIFY(QFile::setPermissions(cfg.fileName(), open));
        for (const QString &folder : {data.path(), data.filePath(QStringLiteral("temp"))})
            QVERIFY(QFile::setPermissions(folder, openFolder));

        DataModuleFixture fixture(data.path());
        QVERIFY(fixture.signIn(user, QStringLiteral("pw")));
        for (const QString &folder : {data.path(), data.filePath(QStringLiteral("temp"))})
            QVERIFY2(ownerOnly(folder, true), qPrintable(folder));
        // Each file must end as 0600, cfg.ini among them although it was written before the
        // fixture existed.
        for (const char *file : {"cfg.ini", "DB.db", "DB.zip"})
            QVERIFY2(ownerOnly(data.filePath(QString::fromLatin1(file)), false), file);
        QVERIFY(ownerOnly(fixture->appDir() + QStringLiteral("/cfg.ini"), false));
    }

    // A partition copy sends every value back with the type it was read with.
    void partitionCopyKeepsTypes()
    {
        const QString table = LocalCloudStore::uniqueName(QStringLiteral("copy"));
        TableClient client(LocalCloudStore::settings());
        // A new table, so partition "from" holds only this row.
        QVERIFY(client.createTable(table));
        CloudRow row;
        row.setColumn(QStringLiteral("PartitionKey"), QStringLiteral("from"));
        row.setColumn(QStringLiteral("RowKey"), QStringLiteral("r"));
        row.setColumn(QStringLiteral("Whole"), QStringLiteral("5"), QStringLiteral("Edm.Int32"));
        row.setColumn(QStringLiteral("Real"), QStringLiteral("5.0"), QStringLiteral("Edm.Double"));
        row.setColumn(QStringLiteral("Big"), QStringLiteral("12345678901"), QStringLiteral("Edm.Int64"));
        QVERIFY(client.insertEntity(table, row));
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        fixture->CopyDataFromPartitions(table, QStringLiteral("from"), QStringLiteral("to"));
        const QList<CloudRow> copied = client.queryEntities(table, QStringLiteral("PartitionKey eq 'to'"), 10).rows;
        QCOMPARE(copied.size(), 1);
        const CloudRow &copy = copied.first();
        // Each column comes back with the type it was read with: the Int32 is not widened and the
        // Int64 not narrowed.
        QCOMPARE(copy.columns.at(copy.indexOf(QStringLiteral("Whole"))).type, QStringLiteral("Edm.Int32"));
        QCOMPARE(copy.columns.at(copy.indexOf(QStringLiteral("Real"))).type, QStringLiteral("Edm.Double"));
        QCOMPARE(copy.columns.at(copy.indexOf(QStringLiteral("Big"))).type, QStringLiteral("Edm.Int64"));
        // The Int32 text stays "5", not "5.0".
        QCOMPARE(copy.value(QStringLiteral("Whole")), QStringLiteral("5"));
    }

    // A schema column added since the snapshot is added by ALTER TABLE and the rows stay.
    void schemaGainsColumn()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("alt"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        TableClient client(LocalCloudStore::settings());
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("a1"), 1)));
        QTemporaryDir data;
        {
            DataModuleFixture first(data.path());
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
            // The table name matches regardless of case and "INSERT" adds the column; an unknown
            // table, or a word other than INSERT, returns false.
            QVERIFY(first->AlterSchema(QStringLiteral("diario"), QStringLiteral("Nota"), QStringLiteral("memo"), QStringLiteral("INSERT")));
            QVERIFY(!first->AlterSchema(QStringLiteral("NOEXISTE"), QStringLiteral("X"), QStringLiteral("string"), QStringLiteral("INSERT")));
            QVERIFY(!first->AlterSchema(QStringLiteral("DIARIO"), QStringLiteral("X"), QStringLiteral("string"), QStringLiteral("COPY")));
        }
        DataModuleFixture second(data.path());
        QVERIFY(second.signIn(user, QStringLiteral("pw"), user));
        // The restored cache has Nota in the existing DIARIO table and still holds its row.
        QVERIFY(second->FDConnectionLocal->GetFieldNames(QStringLiteral("DIARIO")).contains(QStringLiteral("Nota")));
        QCOMPARE(second.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 1);
    }

    // Column names of a schema row are data from the cloud: one that is no plain name reaches neither a new
    // table nor an existing one, and a name that is an SQL word is a column like any other.
    void schemaColumnNamesStayNames()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("sqn"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        // Names that would end the column definition and add statements if pasted into SQL text.
        const QStringList hostile = {QStringLiteral("x] TEXT; DROP TABLE CUENTAS; --"),
                                     QStringLiteral("y TEXT); DROP TABLE CUENTAS; --")};
        QTemporaryDir data;
        {
            DataModuleFixture first(data.path());
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
            // AlterSchema accepts each name as a schema row; the checks below are on what reaches
            // the local tables.
            for (const QString &name : hostile + QStringList{QStringLiteral("Order")})
                QVERIFY2(first->AlterSchema(QStringLiteral("DIARIO"), name, QStringLiteral("string"), QStringLiteral("INSERT")),
                         qPrintable(name));
        }
        QTemporaryDir fresh;
        // The folder with a cache covers an existing table and the fresh folder a new one.
        for (const QString &folder : {data.path(), fresh.path()}) {
            DataModuleFixture again(folder);
            QVERIFY(again.signIn(user, QStringLiteral("pw"), user));
            QVERIFY(again.messages().isEmpty());
            const QStringList columns = again->FDConnectionLocal->GetFieldNames(QStringLiteral("DIARIO"));
            // Order, an SQL keyword, becomes an ordinary column, no column name holds TEXT, and
            // all twelve tables, CUENTAS among them, still exist.
            QVERIFY(columns.contains(QStringLiteral("Order")));
            QCOMPARE(columns.filter(QStringLiteral("TEXT")), QStringList());
            QCOMPARE(again->FDConnectionLocal->GetTableNames().size(), 12);
        }
    }

    // Writing: empty keys are filled whatever the word; an unknown word sends nothing. The same row sent
    // again counts as written; another row under its keys is refused.
    void saveEntitiesFillsKeys()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("sav"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        QVERIFY(fixture.signIn(user, QStringLiteral("pw")));
        TFDTable *cuentas = fixture->Cuentas;
        cuentas->Append();
        cuentas->FieldByName(QStringLiteral("ID_CUENTAS"))->setAsString(QStringLiteral("Banco"));
        // An unknown word sends nothing and returns false, yet the keys are filled: PartitionKey
        // with the user and RowKey with a 54-character key.
        QVERIFY(!fixture->SaveEntities(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("COPY")));
        QCOMPARE(cuentas->FieldByName(QStringLiteral("PartitionKey"))->AsString(), user);
        QCOMPARE(cuentas->FieldByName(QStringLiteral("RowKey"))->AsString().size(), 54);
        QVERIFY(fixture->SaveEntities(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("insert")));
        // The word is matched regardless of case, and sending the same row again counts as
        // written.
        QVERIFY(fixture->SaveEntities(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("INSERT")));
        const QString rowKey = cuentas->FieldByName(QStringLiteral("RowKey"))->AsString();
        cuentas->FieldByName(QStringLiteral("ID_CUENTAS"))->setAsString(QStringLiteral("Caja"));
        // A different row under the same keys is refused.
        QVERIFY(!fixture->SaveEntities(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("INSERT")));
        // The cache holds the cloud's row under those keys, which takes an update.
        cuentas->Cancel();
        cuentas->Refresh();
        QVERIFY(cuentas->Locate(QStringLiteral("RowKey"), rowKey));
        QCOMPARE(cuentas->FieldByName(QStringLiteral("ID_CUENTAS"))->AsString(), QStringLiteral("Banco"));
        cuentas->Edit();
        cuentas->FieldByName(QStringLiteral("Descripcion"))->setAsString(QStringLiteral("Principal"));
        cuentas->Post();
        // An edit of the cloud's row goes through with "Update", matched regardless of case.
        QVERIFY(fixture->SaveEntities(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("Update")));
    }

    // A value over the store's limits is refused before anything is sent, with the limit in the message;
    // a value at the limit is written.
    void overLimitValueIsNotSent_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("limit");
        // The limit column is the text the error message must carry for that kind of value.
        QTest::newRow("text") << "CUENTAS" << "ID_CUENTAS" << false << "32 K";
        QTest::newRow("picture") << "CONFIGURACION" << "ImagenFondo" << true << "64 KB";
    }
    void overLimitValueIsNotSent()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(bool, binary);
        QFETCH(QString, limit);
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("lim"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        QVERIFY(fixture.signIn(user, QStringLiteral("pw")));
        TDataSet *dataSet = fixture->FindTableDataSet(table);
        // Appends a row with the given key and a value of size characters, or size bytes for a
        // binary column.
        const auto keyed = [&](const QString &rowKey, qsizetype size) {
            dataSet->Append();
            dataSet->FieldByName(QStringLiteral("RowKey"))->setAsString(rowKey);
            TField *value = dataSet->FieldByName(field);
            if (binary)
                value->setAsBytes(QByteArray(size, 'x'));
            else
                value->setAsString(QString(size, QLatin1Char('x')));
        };
        // most is the largest size the store accepts; one over must throw StoreLimitError naming
        // the field in «» and the limit.
        const qsizetype most = binary ? StoreLimits::MaxBinaryBytes : StoreLimits::MaxTextLength;
        keyed(QStringLiteral("over"), most + 1);
        try {
            fixture->SaveEntities(dataSet, table, QStringLiteral("INSERT"));
            QFAIL("the row was sent");
        } catch (const StoreLimitError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("«%1»").arg(field)) && error.message().contains(limit),
                     qPrintable(error.message()));
        }
        // Cancel drops the appended row so the next Append starts clean.
        dataSet->Cancel();
        TableClient client(LocalCloudStore::settings());
        const QString mine = QStringLiteral("PartitionKey eq '%1' and RowKey eq '%2'");
        // Nothing under 'over' reached the store.
        QVERIFY(client.queryEntities(table, mine.arg(user, QStringLiteral("over")), 1).rows.isEmpty());
        keyed(QStringLiteral("most"), most);
        QVERIFY(fixture->SaveEntities(dataSet, table, QStringLiteral("INSERT")));
        dataSet->Cancel();
        // A value exactly at the limit is written.
        QCOMPARE(client.queryEntities(table, mine.arg(user, QStringLiteral("most")), 1).rows.size(), 1);
    }

    // A failed save in the hand-back still ends the synchronisation and is reported.
    void handBackFailureEndsSynchronisation()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("hbf"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        QVERIFY(fixture->Login(user, QStringLiteral("pw"), QString()));
        QVERIFY(QDir(data.path()).mkdir(QStringLiteral("DB.db")));   // the snapshot file cannot be written
        // The synchronisation still ends: bOnExecute is false and one message is reported.
        QVERIFY(fixture.waitForSynchronisation());
        QVERIFY(!fixture->bOnExecute);
        QCOMPARE(fixture.messages().size(), 1);
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM PERIODICIDAD")), 0);
    }

    void rowKeys()
    {
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        // The 3 ms sleep gives the second key a later time.
        const QString first = fixture->GenRowOrderedDesc();
        QThread::msleep(3);
        const QString second = fixture->GenRowOrderedDesc();
        // 54 characters: 17 digits, a dash and a 36-character upper-case GUID, as the expression
        // below checks.
        QCOMPARE(first.size(), 54);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{17}-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(first).hasMatch());
        // A later key sorts lower, so newer rows come first.
        QVERIFY(second < first);
        const QDateTime now = QDateTime::currentDateTime();
        // The first four digits are 9999 minus the current year.
        QCOMPARE(first.left(4), QString::number(9999 - now.date().year()));
    }

    void zipArchives()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("DB.db"));
        QFile file(db);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100000, 'x'));
        file.close();
        // An invalid DB.zip already exists, so DoZip has to replace it rather than add to it.
        QFile old(dir.filePath(QStringLiteral("DB.zip")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a zip");
        old.close();
        DataModuleFixture fixture(dir.path());
        QVERIFY(fixture->DoZip(db));
        int error = 0;
        zip_t *za = zip_open(QFile::encodeName(dir.filePath(QStringLiteral("DB.zip"))).constData(), ZIP_RDONLY, &error);
        QVERIFY(za);
        // One entry, named DB.db and deflated.
        QCOMPARE(zip_get_num_entries(za, 0), 1);
        zip_stat_t st;
        QCOMPARE(zip_stat_index(za, 0, 0, &st), 0);
        QCOMPARE(QString::fromUtf8(st.name), QStringLiteral("DB.db"));
        QCOMPARE(int(st.comp_method), ZIP_CM_DEFLATE);
        zip_close(za);

        QFile::remove(db);
        // An empty target restores DB.db beside the archive at its full 100000 bytes.
        QVERIFY(fixture->DoUnzip(dir.filePath(QStringLiteral("DB.zip")), QString()));
        QCOMPARE(QFileInfo(db).size(), 100000);
        // A missing source file makes DoZip return false.
        QVERIFY(!fixture->DoZip(dir.filePath(QStringLiteral("missing.db"))));
    }

    void hostileArchiveRefused()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("evil.zip"));
        int error = 0;
        zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        static const char payload[] = "owned";
        // An entry whose name climbs out of the target folder; DoUnzip must refuse the archive and
        // write nothing outside target.
        zip_file_add(za, "../escaped.txt", zip_source_buffer(za, payload, 5, 0), 0);
        QCOMPARE(zip_close(za), 0);
        QDir(dir.path()).mkdir(QStringLiteral("target"));
        DataModuleFixture fixture(dir.path());
        QVERIFY(!fixture->DoUnzip(archive, dir.filePath(QStringLiteral("target"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("escaped.txt"))));
    }

    // A snapshot from the cloud that holds more than the database writes nothing else into the data folder.
    void snapshotGivesOnlyTheDatabase()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("snp"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        QVERIFY(TableClient(LocalCloudStore::settings()).insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("r1"), 7)));
        QTemporaryDir data;
        {
            DataModuleFixture first(data.path());
            QVERIFY(first.signIn(user, QStringLiteral("pw")));
            first->FDConnectionLocal->ExecSQL(QStringLiteral("UPDATE DIARIO SET Importe = 999 WHERE RowKey = 'r1'"));
            // The snapshot file is written here but not uploaded; the archive built below is.
            first->FDSQLiteBackup->Backup(first->FDConnectionLocal, first->sPath + QStringLiteral("DB.db"));
        }
        const QString archive = data.filePath(QStringLiteral("hostil.zip"));
        int error = 0;
        zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        QVERIFY(za);
        // Settings text planted as cfg.ini and temp/otro.txt beside the real DB.db in the archive.
        static const char planted[] = "[Cloud]\nTableEndpoint=http://127.0.0.1:9/\n";
        zip_file_add(za, "DB.db", zip_source_file(za, QFile::encodeName(data.filePath(QStringLiteral("DB.db"))).constData(), 0, -1), 0);
        for (const char *name : {"cfg.ini", "temp/otro.txt"})
            zip_file_add(za, name, zip_source_buffer(za, planted, sizeof planted - 1, 0), 0);
        QCOMPARE(zip_close(za), 0);
        QFile packed(archive);
        QVERIFY(packed.open(QIODevice::ReadOnly));
        // The archive goes up as the user's snapshot in place of one the module made.
        QVERIFY(BlobClient(LocalCloudStore::settings()).putBlockBlob(QStringLiteral("lastdb"), user, packed.readAll()));
        packed.close();
        QFile::remove(archive);
        // With DB.db gone, the second fixture restores from this archive.
        QFile::remove(data.filePath(QStringLiteral("DB.db")));
        // A cfg.ini of known content, which the restore must leave untouched.
        QFile own(data.filePath(QStringLiteral("cfg.ini")));
        QVERIFY(own.open(QIODevice::WriteOnly) && own.write("[Directory]\n") > 0);
        own.close();

        DataModuleFixture second(data.path());
        QVERIFY(second.signIn(user, QStringLiteral("pw"), user));
        // The database came from the archive, with its 999, while cfg.ini kept its own text and no
        // temp/otro.txt was written.
        QCOMPARE(second.count(QStringLiteral("SELECT Importe FROM DIARIO WHERE RowKey = 'r1'")), 999);
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(own.readAll(), QByteArray("[Directory]\n"));
        QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("temp/otro.txt"))));
    }
};

QTEST_GUILESS_MAIN(TestDataModuleSync)
#include "tst_datamodulesync.moc"
