#include "BlobClient.h"
#include "CloudTestEnvironment.h"
#include "LocalCloudStore.h"
#include "DataModuleFixture.h"
#include "TFDConnection.h"
#include "TFDSQLiteBackup.h"
#include "TFDTable.h"
#include "TField.h"
#include "TableClient.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <zip.h>

namespace {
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
}

class TestDataModuleSync : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!LocalCloudStore::settings().isComplete())
            QFAIL("The local cloud store is not configured (FONDALIA_* environment); run scripts/test.sh");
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
            QCOMPARE(first.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 3);
            QCOMPARE(first->FDConnectionLocal->GetTableNames().size(), 10);
            QVERIFY(!first->bOnExecute);
            QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("DB.db"))));
            QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("DB.zip"))));
            QVERIFY(first.messages().isEmpty());
            // The user had no schema rows: the template's were copied under the user's partition.
            QCOMPARE(client.queryEntities(QStringLiteral("schema"), QStringLiteral("PartitionKey eq '%1'").arg(user), 1000).rows.size(), 10);

            // A local change that only the snapshot knows, and a new cloud row.
            first->FDConnectionLocal->ExecSQL(QStringLiteral("UPDATE DIARIO SET Importe = 999 WHERE RowKey = 'r0'"));
            first->FDSQLiteBackup->Backup(first->FDConnectionLocal, first->sPath + QStringLiteral("DB.db"));
            first->UploadLastDB();
        }
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("r9"), 5)));
        QFile::remove(data.filePath(QStringLiteral("DB.db")));

        DataModuleFixture second(data.path());
        QVERIFY(second.signIn(user, QStringLiteral("pw"), user));
        QCOMPARE(second.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 4);
        QCOMPARE(second.count(QStringLiteral("SELECT Importe FROM DIARIO WHERE RowKey = 'r0'")), 999);
        QCOMPARE(second.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO WHERE RowKey = 'r9'")), 1);
        QCOMPARE(second->Diario->RecordCount(), 4);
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
        QVERIFY(fixture->SaveEntities(fixture->Diario, QStringLiteral("DIARIO"), QStringLiteral("delete")));
        CloudRow never = journalRow(user, QStringLiteral("never"), 3);
        never.setColumn(QStringLiteral("Deleted"), QStringLiteral("true"), QStringLiteral("Edm.Boolean"));
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), never));
        CloudRow notDeleted = journalRow(user, QStringLiteral("falseflag"), 4);
        notDeleted.setColumn(QStringLiteral("Deleted"), QStringLiteral("false"), QStringLiteral("Edm.Boolean"));
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), notDeleted));
        QThread::msleep(5);

        fixture->QueryEntities(QStringLiteral("DIARIO"));
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 2);
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO WHERE RowKey IN ('keep','falseflag')")), 2);
        QCOMPARE(fixture->Diario->Tag(), -1);
        QCOMPARE(fixture->Diario->RecordCount(), 2);
        // A second pull right after receives nothing new.
        fixture->QueryEntities(QStringLiteral("DIARIO"));
        QCOMPARE(fixture->nRowsSync(), 0);
    }

    // A row that cannot be applied ends the pull there: the rows before it stay, nothing of it is written.
    void unreadableRowEndsPull()
    {
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("bad"));
        CloudTestEnvironment::addUser(user, QStringLiteral("pw"));
        TableClient client(LocalCloudStore::settings());
        CloudRow broken = journalRow(user, QStringLiteral("b2"), 2);
        broken.setColumn(QStringLiteral("Importe"), QStringLiteral("doce euros"));
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("b1"), 1)));
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), broken));
        QVERIFY(client.insertEntity(QStringLiteral("DIARIO"), journalRow(user, QStringLiteral("b3"), 3)));
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        QVERIFY(fixture.signIn(user, QStringLiteral("pw")));
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 1);
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO WHERE RowKey = 'b1'")), 1);
        QCOMPARE(fixture->Diario->Tag(), -1);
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
            QVERIFY(first->AlterSchema(QStringLiteral("diario"), QStringLiteral("Nota"), QStringLiteral("memo"), QStringLiteral("INSERT")));
            QVERIFY(!first->AlterSchema(QStringLiteral("NOEXISTE"), QStringLiteral("X"), QStringLiteral("string"), QStringLiteral("INSERT")));
            QVERIFY(!first->AlterSchema(QStringLiteral("DIARIO"), QStringLiteral("X"), QStringLiteral("string"), QStringLiteral("COPY")));
        }
        DataModuleFixture second(data.path());
        QVERIFY(second.signIn(user, QStringLiteral("pw"), user));
        QVERIFY(second->FDConnectionLocal->GetFieldNames(QStringLiteral("DIARIO")).contains(QStringLiteral("Nota")));
        QCOMPARE(second.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")), 1);
    }

    // Writing: empty keys are filled whatever the word; an unknown word sends nothing.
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
        QVERIFY(!fixture->SaveEntities(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("COPY")));
        QCOMPARE(cuentas->FieldByName(QStringLiteral("PartitionKey"))->AsString(), user);
        QCOMPARE(cuentas->FieldByName(QStringLiteral("RowKey"))->AsString().size(), 54);
        QVERIFY(fixture->SaveEntities(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("insert")));
        QVERIFY(!fixture->SaveEntities(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("INSERT")));
        cuentas->Post();
        QVERIFY(fixture->SaveEntities(cuentas, QStringLiteral("CUENTAS"), QStringLiteral("Update")));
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
        QVERIFY(fixture.waitForSynchronisation());
        QVERIFY(!fixture->bOnExecute);
        QCOMPARE(fixture.messages().size(), 1);
        QCOMPARE(fixture.count(QStringLiteral("SELECT COUNT(*) FROM PERIODICIDAD")), 0);
    }

    void rowKeys()
    {
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        const QString first = fixture->GenRowOrderedDesc();
        QThread::msleep(3);
        const QString second = fixture->GenRowOrderedDesc();
        QCOMPARE(first.size(), 54);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{17}-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(first).hasMatch());
        QVERIFY(second < first);
        const QDateTime now = QDateTime::currentDateTime();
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
        QFile old(dir.filePath(QStringLiteral("DB.zip")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a zip");
        old.close();
        DataModuleFixture fixture(dir.path());
        QVERIFY(fixture->DoZip(db));
        int error = 0;
        zip_t *za = zip_open(QFile::encodeName(dir.filePath(QStringLiteral("DB.zip"))).constData(), ZIP_RDONLY, &error);
        QVERIFY(za);
        QCOMPARE(zip_get_num_entries(za, 0), 1);
        zip_stat_t st;
        QCOMPARE(zip_stat_index(za, 0, 0, &st), 0);
        QCOMPARE(QString::fromUtf8(st.name), QStringLiteral("DB.db"));
        QCOMPARE(int(st.comp_method), ZIP_CM_DEFLATE);
        zip_close(za);

        QFile::remove(db);
        QVERIFY(fixture->DoUnzip(dir.filePath(QStringLiteral("DB.zip")), QString()));
        QCOMPARE(QFileInfo(db).size(), 100000);
        QVERIFY(!fixture->DoZip(dir.filePath(QStringLiteral("missing.db"))));
    }

    void hostileArchiveRefused()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("evil.zip"));
        int error = 0;
        zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        static const char payload[] = "owned";
        zip_file_add(za, "../escaped.txt", zip_source_buffer(za, payload, 5, 0), 0);
        QCOMPARE(zip_close(za), 0);
        QDir(dir.path()).mkdir(QStringLiteral("target"));
        DataModuleFixture fixture(dir.path());
        QVERIFY(!fixture->DoUnzip(archive, dir.filePath(QStringLiteral("target"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("escaped.txt"))));
    }
};

QTEST_GUILESS_MAIN(TestDataModuleSync)
#include "tst_datamodulesync.moc"
