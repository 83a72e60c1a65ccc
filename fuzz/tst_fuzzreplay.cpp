#include "FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Every stored input of every fuzz target, its seeds and the inputs that once broke it, goes through the
// target's entry point as the fuzzer's would: each must end without a crash or an unexpected exception.
class TestFuzzReplay : public QObject {
    Q_OBJECT

private slots:
    void replays_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        const QDir stored(qEnvironmentVariable("FONDALIA_SOURCE_DIR") + QStringLiteral("/fuzz"));
        for (const FuzzTargets::Target &target : FuzzTargets::all()) {
            for (const char *kind : {"seeds", "regressions"}) {
                const QDir folder(stored.filePath(QStringLiteral("%1/%2").arg(QLatin1String(kind), QLatin1String(target.name))));
                for (const QFileInfo &file : folder.entryInfoList(QDir::Files, QDir::Name))
                    QTest::addRow("%s/%s/%s", target.name, kind, qPrintable(file.fileName())) << QString::fromLatin1(target.name)
                                                                                              << file.absoluteFilePath();
            }
        }
    }

    void replays()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        QFile input(file);
        QVERIFY2(input.open(QIODevice::ReadOnly), qPrintable(file));
        FuzzTargets::find(target.toLatin1())(input.readAll());
    }

    // Each target starts from stored inputs.
    void everyTargetHasSeeds()
    {
        const QDir seeds(qEnvironmentVariable("FONDALIA_SOURCE_DIR") + QStringLiteral("/fuzz/seeds"));
        for (const FuzzTargets::Target &target : FuzzTargets::all())
            QVERIFY2(!QDir(seeds.filePath(QLatin1String(target.name))).entryList(QDir::Files).isEmpty(), target.name);
    }
};

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "tst_fuzzreplay.moc"
