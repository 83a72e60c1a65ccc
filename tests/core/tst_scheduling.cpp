/*
 * Checks automatic posting of scheduled journal entries against the local cloud store. A scheduled
 * row is written straight into the cloud DIARIOPROGRAMADO table and pulled into the local cache
 * with QueryEntities. qAutomaticInvoices or TimerCronTimer then posts due entries into DIARIO and
 * moves each scheduled date forward. Each test signs a new unique user in with a fresh directory
 * and fixture. The checks compare the local tables, the messages shown, the journal ids and what
 * reached the cloud.
 */
#include "CloudTestEnvironment.h"
#include "CloudValueConverter.h"
#include "LocalCloudStore.h"
#include "DataModuleFixture.h"
#include "TFDConnection.h"
#include "TableClient.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// The cloud form of a local date-time text: "2026-03-22" or "2026-03-22 02:30:00.000".
QString cloudDate(const QString &local)
{
    // A ten-character date gets midnight appended; otherwise the space becomes T. So '2026-03-22'
    // gives '2026-03-22T00:00:00.000Z', and '2026-03-22 02:30:00.000' gives
    // '2026-03-22T02:30:00.000Z'.
    return (local.size() == 10 ? local + QStringLiteral("T00:00:00.000") : QString(local).replace(QLatin1Char(' '), QLatin1Char('T')))
           + QLatin1Char('Z');
}

// A scheduled entry written to the cloud, as the list window would write it.
void addScheduled(const QString &user, const QString &rowKey, const QString &periodicity, const QString &date,
                  const QString &end)
{
    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), user);
    row.setColumn(QStringLiteral("RowKey"), rowKey);
    // The journal id column repeats the RowKey.
    row.setColumn(QStringLiteral("ID_DIARIO"), rowKey);
    row.setColumn(QStringLiteral("Periodicidad"), periodicity);
    row.setColumn(QStringLiteral("Fecha"), cloudDate(date), QStringLiteral("Edm.DateTime"));
    // Without an end date the FechaFin column is left out, not written empty.
    if (!end.isEmpty())
        row.setColumn(QStringLiteral("FechaFin"), cloudDate(end), QStringLiteral("Edm.DateTime"));
    row.setColumn(QStringLiteral("Importe"), QStringLiteral("-42.5"), QStringLiteral("Edm.Double"));
    row.setColumn(QStringLiteral("CONCEPTOSConcepto"), QStringLiteral("Alquiler"));
    TableClient client(LocalCloudStore::settings());
    // QVERIFY in a void helper only returns from the helper. The calling test goes on, and its
    // later comparisons report the failure.
    QVERIFY(client.insertEntity(QStringLiteral("DIARIOPROGRAMADO"), row));
}
}

class TestScheduling : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_data;
    // Reset in cleanup before m_data, so the module is gone before its directory is removed.
    std::unique_ptr<DataModuleFixture> m_fixture;
    QString m_user;

    TFDConnection *db() const { return (*m_fixture)->FDConnectionLocal; }
    QString text(const QString &sql) const { return db()->ExecSQLScalar(sql).toString(); }

private slots:
    void initTestCase()
    {
        // Fails the whole class with the notConfigured text when the local store settings are
        // incomplete.
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        CloudTestEnvironment::ensureTemplate();
    }

    // Each case signs a fresh user in, so that journal ids of other cases never come back from the cloud.
    void init()
    {
        // A fresh name per case keeps each case's cloud rows apart under their own PartitionKey.
        m_user = LocalCloudStore::uniqueName(QStringLiteral("cron"));
        CloudTestEnvironment::addUser(m_user, QStringLiteral("pw"));
        m_data = std::make_unique<QTemporaryDir>();
        m_fixture = std::make_unique<DataModuleFixture>(m_data->path());
        // Signing in also fills the new fixture's local cache from the cloud.
        QVERIFY(m_fixture->signIn(m_user, QStringLiteral("pw")));
    }
    void cleanup()
    {
        // The fixture goes first because it uses files in the directory.
        m_fixture.reset();
        m_data.reset();
    }

    void posting_data()
    {
        QTest::addColumn<QString>("periodicity");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("posted");
        QTest::addColumn<QString>("nextDate");
        QTest::addColumn<QString>("nextEnd");
        // Weekly adds 7 days and fortnightly adds 15: 2026-03-01 becomes 2026-03-16. Monthly from
        // 31 January clamps to the last day of February, 28 or 29. Quarterly adds three months and
        // keeps the end date.
        QTest::newRow("weekly") << "Semanal" << "2026-03-01" << "" << 1 << "2026-03-08" << "";
        QTest::newRow("fortnightly") << "Quincenal" << "2026-03-01" << "" << 1 << "2026-03-16" << "";
        QTest::newRow("monthly from 31 January") << "Mensual" << "2025-01-31" << "" << 1 << "2025-02-28" << "";
        QTest::newRow("monthly from 31 January, leap year") << "Mensual" << "2024-01-31" << "" << 1 << "2024-02-29" << "";
        QTest::newRow("quarterly") << "Trimestral" << "2026-01-15" << "2027-01-01" << 1 << "2026-04-15" << "2027-01-01";
        // A single posting ends the entry by setting FechaFin to the day before Fecha while Fecha
        // stays put. The lowercase 'mensual' row is expected to end the same way.
        QTest::newRow("once") << "Una vez" << "2026-03-01" << "" << 1 << "2026-03-01" << "2026-02-28";
        // An end date not after the due date posts nothing and leaves both dates unchanged. So
        // does a date far in the future.
        QTest::newRow("end equal to next date") << "Semanal" << "2026-03-01" << "2026-03-01" << 0 << "2026-03-01" << "2026-03-01";
        QTest::newRow("not yet due") << "Anual" << "2999-01-01" << "" << 0 << "2999-01-01" << "";
        QTest::newRow("unknown word ends like once") << "mensual" << "2026-03-01" << "" << 1 << "2026-03-01" << "2026-02-28";
        // Days stay days when the clocks change between two dates (Europe/Madrid: 29 March and 25 October 2026).
        QTest::newRow("weekly across the spring change") << "Semanal" << "2026-03-25" << "" << 1 << "2026-04-01" << "";
        QTest::newRow("weekly across the autumn change") << "Semanal" << "2026-10-22" << "" << 1 << "2026-10-29" << "";
        QTest::newRow("fortnightly across the spring change") << "Quincenal" << "2026-03-20" << "" << 1 << "2026-04-04" << "";
        QTest::newRow("fortnightly across the autumn change") << "Quincenal" << "2026-10-20" << "" << 1 << "2026-11-04" << "";
        QTest::newRow("once, the day after the spring change") << "Una vez" << "2026-03-30" << "" << 1 << "2026-03-30" << "2026-03-29";
        QTest::newRow("once, the day after the autumn change") << "Una vez" << "2026-10-26" << "" << 1 << "2026-10-26" << "2026-10-25";
        // Seven days after 02:30 on 22 March is 02:30 on 29 March, an hour the spring change skips
        // in the zone named above. The expected text keeps 02:30.
        QTest::newRow("weekly into the hour the spring change skips")
            << "Semanal" << "2026-03-22 02:30:00.000" << "" << 1 << "2026-03-29 02:30:00.000" << "";
    }
    void posting()
    {
        QFETCH(QString, periodicity);
        QFETCH(QString, date);
        QFETCH(QString, end);
        QFETCH(int, posted);
        QFETCH(QString, nextDate);
        QFETCH(QString, nextEnd);
        // Every row uses RowKey p1, the only scheduled entry of this user.
        addScheduled(m_user, QStringLiteral("p1"), periodicity, date, end);
        (*m_fixture)->QueryEntities(QStringLiteral("DIARIOPROGRAMADO"));
        (*m_fixture)->qAutomaticInvoices();
        // The number of journal rows in the local cache must equal the expected postings, 0 or 1.
        QCOMPARE(db()->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM DIARIO")).toInt(), posted);
        QCOMPARE(text(QStringLiteral("SELECT Fecha FROM DIARIOPROGRAMADO")), nextDate);
        QCOMPARE(text(QStringLiteral("SELECT FechaFin FROM DIARIOPROGRAMADO")), nextEnd);
        if (posted) {
            // One posting gives exactly this singular message.
            QCOMPARE(m_fixture->messages(), QStringList{QStringLiteral("Se ha realizado 1 apunte automático.")});
            // The journal entry takes the scheduled date as it was before the advance.
            QCOMPARE(text(QStringLiteral("SELECT Fecha FROM DIARIO")), date);
            // The id is the posted date as yyMMdd followed by a four-digit counter starting at
            // 0001, and left(10) drops any time part. For example, 2026-03-01 gives 2603010001.
            QCOMPARE(text(QStringLiteral("SELECT ID_DIARIO FROM DIARIO")),
                     QDate::fromString(date.left(10), Qt::ISODate).toString(QStringLiteral("yyMMdd")) + QStringLiteral("0001"));
            QCOMPARE(text(QStringLiteral("SELECT CONCEPTOSConcepto FROM DIARIO")), QStringLiteral("Alquiler"));
            QCOMPARE(text(QStringLiteral("SELECT PartitionKey FROM DIARIO")), m_user);
        } else {
            QVERIFY(m_fixture->messages().isEmpty());
        }
        // Both writes reached the cloud.
        TableClient client(LocalCloudStore::settings());
        // Restricts the cloud queries to this case's user.
        const QString filter = QStringLiteral("PartitionKey eq '%1'").arg(m_user);
        QCOMPARE(client.queryEntities(QStringLiteral("DIARIO"), filter, 1000).rows.size(), posted);
        const auto scheduled = client.queryEntities(QStringLiteral("DIARIOPROGRAMADO"), filter, 1000).rows;
        QCOMPARE(scheduled.size(), 1);
        // The cloud date converted back to local text must equal the advanced local date, so the
        // advance was written to the cloud too.
        QCOMPARE(CloudValueConverter::toLocal(scheduled.first().value(QStringLiteral("Fecha")), CloudValueConverter::TypeDateTime,
                                              TFieldType::ftDateTime),
                 QVariant(nextDate));
    }

    // Two entries due the same day get consecutive counters; an entry behind is posted once per run.
    void journalIdsAndRuns()
    {
        addScheduled(m_user, QStringLiteral("a"), QStringLiteral("Semanal"), QStringLiteral("2026-03-01"), QString());
        addScheduled(m_user, QStringLiteral("b"), QStringLiteral("Mensual"), QStringLiteral("2026-03-01"), QString());
        // Entry c lies in 2005 with an end date in that year; a and b are both due on 2026-03-01.
        addScheduled(m_user, QStringLiteral("c"), QStringLiteral("Anual"), QStringLiteral("2005-03-01"), QStringLiteral("2005-12-31"));
        (*m_fixture)->QueryEntities(QStringLiteral("DIARIOPROGRAMADO"));
        (*m_fixture)->qAutomaticInvoices();
        QCOMPARE(m_fixture->messages(), QStringList{QStringLiteral("Se han realizado 3 apuntes automáticos.")});
        // Ids in sorted order. Counters restart for each date, so the two entries due on
        // 2026-03-01 get 0001 and 0002, and c starts its own date at 0001.
        QCOMPARE(text(QStringLiteral("SELECT group_concat(ID_DIARIO, ',') FROM (SELECT ID_DIARIO FROM DIARIO ORDER BY ID_DIARIO)")),
                 QStringLiteral("0503010001,2603010001,2603010002"));
        (*m_fixture)->qAutomaticInvoices();
        // The second run adds two rows. Entry a advances one week, to 03-15, rather than catching
        // up further in one run.
        QCOMPARE(db()->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM DIARIO")).toInt(), 5);
        QCOMPARE(text(QStringLiteral("SELECT Fecha FROM DIARIOPROGRAMADO WHERE RowKey = 'a'")), QStringLiteral("2026-03-15"));
        // Entry a's posting on 2026-03-08 starts that date's counter at 0001.
        QCOMPARE(text(QStringLiteral("SELECT MAX(ID_DIARIO) FROM DIARIO WHERE ID_DIARIO LIKE '260308%'")), QStringLiteral("2603080001"));
    }

    // Nothing is posted while nobody is signed in, nor for read-only access (the template account's, shared
    // by every trial); once signed in with full access the entry is posted.
    void nothingWithoutFullAccess_data()
    {
        QTest::addColumn<bool>("signedOut");
        // Signed out is simulated by clearing sWLUser, and read-only access by clearing bEdit.
        QTest::newRow("signed out") << true;
        QTest::newRow("read-only access") << false;
    }
    void nothingWithoutFullAccess()
    {
        QFETCH(bool, signedOut);
        addScheduled(m_user, QStringLiteral("x"), QStringLiteral("Semanal"), QStringLiteral("2026-03-01"), QString());
        (*m_fixture)->QueryEntities(QStringLiteral("DIARIOPROGRAMADO"));
        if (signedOut)
            (*m_fixture)->sWLUser.clear();
        else
            (*m_fixture)->bEdit = false;
        (*m_fixture)->TimerCronTimer();
        // Nothing is posted locally, the date is not advanced, no message is shown and the cloud
        // holds no journal row.
        QCOMPARE(db()->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM DIARIO")).toInt(), 0);
        QCOMPARE(text(QStringLiteral("SELECT Fecha FROM DIARIOPROGRAMADO")), QStringLiteral("2026-03-01"));
        QVERIFY(m_fixture->messages().isEmpty());
        const QString filter = QStringLiteral("PartitionKey eq '%1'").arg(m_user);
        QVERIFY(TableClient(LocalCloudStore::settings()).queryEntities(QStringLiteral("DIARIO"), filter, 1000).rows.isEmpty());
        (*m_fixture)->sWLUser = m_user;
        (*m_fixture)->bEdit = true;
        (*m_fixture)->TimerCronTimer();
        // With the user and the edit flag restored, the same timer call posts, so the earlier zero
        // came from the access checks alone.
        QCOMPARE(db()->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM DIARIO")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestScheduling)
#include "tst_scheduling.moc"
