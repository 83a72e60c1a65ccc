/*
 * Runs the fondalia-admin tool against the local cloud store and checks what it leaves behind.
 * Seeding the template account twice must give the same tables and counts. A sync must pull the
 * tables and refuse a wrong password, and a sync cut by a proxy fault must exit with 3 and name
 * the table. In an existing cfg.ini, "config" must rewrite the cloud keys and keep the folder path
 * and "Last" entry a user set.
 */
#include "CloudTestEnvironment.h"
#include "FaultProxy.h"
#include "IniFile.h"
#include "LocalCloudStore.h"
#include "TableClient.h"
#include "TemplateSeeder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Starts "fondalia-admin sync" for the template account with data and cfg.ini in folder.
void startSync(QProcess &admin, const QString &pass, const QString &folder)
{
    // The tool is looked up under the folder named by FONDALIA_BUILD_DIR, so that variable must be
    // set for every test that starts it.
    admin.setProgram(qEnvironmentVariable("FONDALIA_BUILD_DIR") + QStringLiteral("/bin/fondalia-admin"));
    const QString user = QStringLiteral("tulp");
    // Data and config share one folder, so cfg.ini and the pulled tables go away with the caller's
    // temporary directory.
    admin.setArguments({QStringLiteral("sync"), QStringLiteral("--user"), user, QStringLiteral("--pass"), pass,
                        QStringLiteral("--data"), folder, QStringLiteral("--config-dir"), folder});
    admin.start();
}
}

class TestAdmin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure here stops the whole run, with notConfigured as the reason.
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
    }

    void seedTwiceWithoutDuplicates()
    {
        TemplateSeeder seeder(LocalCloudStore::settings(), QStringLiteral(FONDALIA_SEED_DIR));
        const int first = seeder.load(QStringLiteral("http://127.0.0.1:9/relay"));
        // The checks below run after both loads, so a second load that added rows would show up in
        // the counts.
        QCOMPARE(seeder.load(QStringLiteral("http://127.0.0.1:9/relay")), first);
        TableClient client(LocalCloudStore::settings());
        const QString tulp = QStringLiteral("PartitionKey eq 'tulp'");
        const auto schema = client.queryEntities(QStringLiteral("schema"), tulp, 1000).rows;
        QStringList tables;
        for (const CloudRow &row : schema)
            tables << row.value(QStringLiteral("RowKey"));
        // Sorted so that the order in which the store returns the schema rows does not matter.
        tables.sort();
        QCOMPARE(tables, (QStringList{"CAMPOS", "CONCEPTOS", "CONFIGURACION", "CUENTAS", "DIARIO", "DIARIOPROGRAMADO",
                                      "INFORMES", "PERIODICIDAD", "REMITENTES", "SCRIPTS"}));
        QCOMPARE(client.queryEntities(QStringLiteral("PERIODICIDAD"), tulp, 1000).rows.size(), 8);
        QCOMPARE(client.queryEntities(QStringLiteral("CONFIGURACION"), tulp, 1000).rows.size(), 1);
        // The template's journal covers the months before the day of loading.
        const auto journal = client.queryEntities(QStringLiteral("DIARIO"), tulp, 1000).rows;
        QVERIFY(!journal.isEmpty());
        const QDate today = QDate::currentDate();
        for (const CloudRow &entry : journal) {
            // Only the first ten characters are parsed, so a time after the date is ignored.
            const QDate day = QDate::fromString(entry.value(QStringLiteral("Fecha")).left(10), Qt::ISODate);
            // Every entry must lie between four months ago and today.
            QVERIFY2(day <= today && day >= today.addMonths(-4), qPrintable(entry.value(QStringLiteral("Fecha"))));
        }
        const auto users = client.queryEntities(QStringLiteral("SYSTEMUSERS"), QStringLiteral("PartitionKey eq 'tulp'"), 1000).rows;
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().value(QStringLiteral("Pass")), QStringLiteral("tulp"));
    }

    void syncSignsTheTemplateIn()
    {
        QTemporaryDir data;
        QProcess admin;
        startSync(admin, QStringLiteral("tulp"), data.path());
        QVERIFY(admin.waitForFinished(120000));
        QCOMPARE(admin.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(admin.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 12);   // the ten tables and the two of the record of their synchronisation
        QVERIFY(lines.contains(QStringLiteral("PERIODICIDAD 8")));

        // The same QProcess and the same folder are reused, so the wrong password is tried where a
        // sync has already succeeded.
        startSync(admin, QStringLiteral("mal"), data.path());
        QVERIFY(admin.waitForFinished(60000));
        QVERIFY(admin.exitCode() != 0);
        QVERIFY(admin.readAllStandardError().contains("Acceso denegado"));
    }

    // A synchronisation cut short fails with its reason.
    void syncReportsAnIncompletePull()
    {
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        // The proxy stands in front of the table endpoint and answers a request to "/DIARIO()"
        // with a connection reset.
        proxy.failAt("/DIARIO()", 1, FaultProxy::Fault::Reset);
        QTemporaryDir data;
        QProcess admin;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The tool takes its table endpoint from this variable, which routes its requests through
        // the proxy; it must be set before startSync starts the process.
        environment.insert(QStringLiteral("FONDALIA_TABLE_ENDPOINT"), proxy.url());
        admin.setProcessEnvironment(environment);
        startSync(admin, QStringLiteral("tulp"), data.path());
        QVERIFY(admin.waitForFinished(120000));
        // Exit code 3 is distinct from the non-zero code of a refused sign-in checked above.
        QCOMPARE(admin.exitCode(), 3);
        const QString errors = QString::fromUtf8(admin.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("La sincronización no se ha completado"))
                     && errors.contains(QLatin1String("DIARIO:")),
                 qPrintable(errors));
    }

    // "config" writes a missing cfg.ini whole, and in an existing one changes only the store's keys.
    void configKeepsWhatIsThere()
    {
        QTemporaryDir app;
        const QString file = app.filePath(QStringLiteral("cfg.ini"));
        // Each call runs "config" with the same arguments and counts as success only when the tool
        // finishes within 60 s with exit code 0.
        const auto config = [&] {
            QProcess admin;
            admin.start(qEnvironmentVariable("FONDALIA_BUILD_DIR") + QStringLiteral("/bin/fondalia-admin"),
                        {QStringLiteral("config"), QStringLiteral("--config-dir"), app.path(), QStringLiteral("--data"),
                         app.filePath(QStringLiteral("datos")), QStringLiteral("--template-pass"), QStringLiteral("clave")});
            return admin.waitForFinished(60000) && admin.exitCode() == 0;
        };
        QVERIFY(config());
        IniFile first(file);
        // The path is written with a trailing slash after "datos".
        QCOMPARE(first.ReadString(QStringLiteral("Directory"), QStringLiteral("Path")), app.filePath(QStringLiteral("datos/")));
        QCOMPARE(first.ReadString(QStringLiteral("Server"), QStringLiteral("TemplatePass")), QStringLiteral("clave"));
        QCOMPARE(first.ReadString(QStringLiteral("Cloud"), QStringLiteral("TableEndpoint")), LocalCloudStore::settings().tableEndpoint);

        first.WriteString(QStringLiteral("Directory"), QStringLiteral("Path"), QStringLiteral("/otra/carpeta/"));
        first.EraseSection(QStringLiteral("Server"));
        first.WriteString(QStringLiteral("Server"), QStringLiteral("Last"), QStringLiteral("ana@correo.es"));
        first.WriteString(QStringLiteral("Cloud"), QStringLiteral("TableEndpoint"), QStringLiteral("http://127.0.0.1:1/antes"));
        // Written to disk before the second run, so the tool reads the edited file.
        first.UpdateFile();
        QVERIFY(config());
        const IniFile second(file);
        QCOMPARE(second.ReadString(QStringLiteral("Directory"), QStringLiteral("Path")), QStringLiteral("/otra/carpeta/"));
        QCOMPARE(second.ReadString(QStringLiteral("Server"), QStringLiteral("Last")), QStringLiteral("ana@correo.es"));
        // The "Server" section was erased above, and the second run, though given
        // "--template-pass", does not write TemplatePass back into an existing file.
        QCOMPARE(second.ReadString(QStringLiteral("Server"), QStringLiteral("TemplatePass")), QString());
        // Both cloud keys are set back to the store's settings, overwriting the endpoint written
        // above.
        QCOMPARE(second.ReadString(QStringLiteral("Cloud"), QStringLiteral("TableEndpoint")), LocalCloudStore::settings().tableEndpoint);
        QCOMPARE(second.ReadString(QStringLiteral("Cloud"), QStringLiteral("AccountKey")), LocalCloudStore::settings().accountKey);
    }
};

// Runs without a GUI application, since these tests only start processes and read files.
QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
