#include "CloudTestEnvironment.h"
#include "IniFile.h"
#include "LocalCloudStore.h"
#include "TableClient.h"
#include "TemplateSeeder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestAdmin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!LocalCloudStore::settings().isComplete())
            QFAIL("The local cloud store is not configured (FONDALIA_* environment); run scripts/test.sh");
    }

    void seedTwiceWithoutDuplicates()
    {
        TemplateSeeder seeder(LocalCloudStore::settings(), QStringLiteral(FONDALIA_SEED_DIR));
        const int first = seeder.load(QStringLiteral("http://127.0.0.1:9/relay"));
        QCOMPARE(seeder.load(QStringLiteral("http://127.0.0.1:9/relay")), first);
        TableClient client(LocalCloudStore::settings());
        const QString tulp = QStringLiteral("PartitionKey eq 'tulp'");
        const auto schema = client.queryEntities(QStringLiteral("schema"), tulp, 1000).rows;
        QStringList tables;
        for (const CloudRow &row : schema)
            tables << row.value(QStringLiteral("RowKey"));
        tables.sort();
        QCOMPARE(tables, (QStringList{"CAMPOS", "CONCEPTOS", "CONFIGURACION", "CUENTAS", "DIARIO", "DIARIOPROGRAMADO",
                                      "INFORMES", "PERIODICIDAD", "REMITENTES", "SCRIPTS"}));
        QCOMPARE(client.queryEntities(QStringLiteral("PERIODICIDAD"), tulp, 1000).rows.size(), 8);
        QCOMPARE(client.queryEntities(QStringLiteral("CONFIGURACION"), tulp, 1000).rows.size(), 1);
        const auto users = client.queryEntities(QStringLiteral("SYSTEMUSERS"), QStringLiteral("PartitionKey eq 'tulp'"), 1000).rows;
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().value(QStringLiteral("Pass")), QStringLiteral("tulp"));
    }

    void syncSignsTheTemplateIn()
    {
        QTemporaryDir data;
        QProcess admin;
        admin.setProgram(qEnvironmentVariable("FONDALIA_BUILD_DIR") + QStringLiteral("/bin/fondalia-admin"));
        admin.setArguments({QStringLiteral("sync"), QStringLiteral("--user"), QStringLiteral("tulp"), QStringLiteral("--pass"),
                            QStringLiteral("tulp"), QStringLiteral("--data"), data.path(), QStringLiteral("--config-dir"), data.path()});
        admin.start();
        QVERIFY(admin.waitForFinished(120000));
        QCOMPARE(admin.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(admin.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 10);
        QVERIFY(lines.contains(QStringLiteral("PERIODICIDAD 8")));

        admin.setArguments({QStringLiteral("sync"), QStringLiteral("--user"), QStringLiteral("tulp"), QStringLiteral("--pass"),
                            QStringLiteral("mal"), QStringLiteral("--data"), data.path(), QStringLiteral("--config-dir"), data.path()});
        admin.start();
        QVERIFY(admin.waitForFinished(60000));
        QVERIFY(admin.exitCode() != 0);
        QVERIFY(admin.readAllStandardError().contains("Acceso denegado"));
    }

    // "config" writes a missing cfg.ini whole, and in an existing one changes only the store's keys.
    void configKeepsWhatIsThere()
    {
        QTemporaryDir app;
        const QString file = app.filePath(QStringLiteral("cfg.ini"));
        const auto config = [&] {
            QProcess admin;
            admin.start(qEnvironmentVariable("FONDALIA_BUILD_DIR") + QStringLiteral("/bin/fondalia-admin"),
                        {QStringLiteral("config"), QStringLiteral("--config-dir"), app.path(), QStringLiteral("--data"),
                         app.filePath(QStringLiteral("datos")), QStringLiteral("--template-pass"), QStringLiteral("clave")});
            return admin.waitForFinished(60000) && admin.exitCode() == 0;
        };
        QVERIFY(config());
        IniFile first(file);
        QCOMPARE(first.ReadString(QStringLiteral("Directory"), QStringLiteral("Path")), app.filePath(QStringLiteral("datos/")));
        QCOMPARE(first.ReadString(QStringLiteral("Server"), QStringLiteral("TemplatePass")), QStringLiteral("clave"));
        QCOMPARE(first.ReadString(QStringLiteral("Cloud"), QStringLiteral("TableEndpoint")), LocalCloudStore::settings().tableEndpoint);

        first.WriteString(QStringLiteral("Directory"), QStringLiteral("Path"), QStringLiteral("/otra/carpeta/"));
        first.EraseSection(QStringLiteral("Server"));
        first.WriteString(QStringLiteral("Server"), QStringLiteral("Last"), QStringLiteral("ana@correo.es"));
        first.WriteString(QStringLiteral("Cloud"), QStringLiteral("TableEndpoint"), QStringLiteral("http://127.0.0.1:1/antes"));
        first.UpdateFile();
        QVERIFY(config());
        const IniFile second(file);
        QCOMPARE(second.ReadString(QStringLiteral("Directory"), QStringLiteral("Path")), QStringLiteral("/otra/carpeta/"));
        QCOMPARE(second.ReadString(QStringLiteral("Server"), QStringLiteral("Last")), QStringLiteral("ana@correo.es"));
        QCOMPARE(second.ReadString(QStringLiteral("Server"), QStringLiteral("TemplatePass")), QString());
        QCOMPARE(second.ReadString(QStringLiteral("Cloud"), QStringLiteral("TableEndpoint")), LocalCloudStore::settings().tableEndpoint);
        QCOMPARE(second.ReadString(QStringLiteral("Cloud"), QStringLiteral("AccountKey")), LocalCloudStore::settings().accountKey);
    }
};

QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
