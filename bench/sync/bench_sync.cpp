// Synchronisation timings against the local cloud store, each next to the raw work it cannot avoid:
//  - a second device signing in with an up-to-date snapshot (the whole `fondalia-admin sync` process, from
//    its start to the end of the hand-back) against downloading and unzipping that snapshot;
//  - the hand-back's save, zip and upload of a changed cache against `zip` and an upload of the same file;
//  - a full first pull of the journal against fetching the same pages with no processing.
// The sign-in is broken down into the steps the program marks when FONDALIA_TRACE_FILE is set, next to the
// store's own time to answer the same incremental queries.
// The two sides of each pair alternate in order; medians and minima are reported.
// Usage: bench_sync [journal rows, default 20000] [runs, default 5] [user seeded by an earlier run], with the services.env of
// scripts/services.sh sourced (a store of its own keeps other data out of the store's scans).
#include "BlobClient.h"
#include "CloudNames.h"
#include "CloudTestEnvironment.h"
#include "CurlSession.h"
#include "DataModuleFixture.h"
#include "LocalCloudStore.h"
#include "SharedKeySigner.h"
#include "StorageEndpoint.h"
#include "SyncStateTable.h"
#include "TFDConnection.h"
#include "TFDSQLiteBackup.h"
#include "TFDTable.h"
#include "TableClient.h"
#include "TableFilter.h"
#include "ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {
QTextStream out(stdout);
const QString Password = QStringLiteral("pw");

// Journal rows with newest-first keys as the program makes them, written by a few writers at once.
void seedJournal(const QString &user, int count, const QString &scratch)
{
    QStringList keys;
    {
        DataModuleFixture keyMaker(scratch);
        for (int i = 0; i < count; ++i)
            keys << keyMaker->GenRowOrderedDesc();
    }
    const int writers = 8;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            TableClient client(LocalCloudStore::settings());
            for (int i = w; i < count; i += writers) {
                CloudRow row;
                row.setColumn(QStringLiteral("PartitionKey"), user);
                row.setColumn(QStringLiteral("RowKey"), keys.at(i));
                row.setColumn(QStringLiteral("ID_DIARIO"), QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')));
                row.setColumn(QStringLiteral("Fecha"), QStringLiteral("2021-03-05T00:00:00.000Z"),
                              QStringLiteral("Edm.DateTime"));
                row.setColumn(QStringLiteral("ID_CUENTAS"), QStringLiteral("Banco"));
                row.setColumn(QStringLiteral("REMITENTESNombre"), QStringLiteral("Supermercado del barrio"));
                row.setColumn(QStringLiteral("CONCEPTOSConcepto"), QStringLiteral("Compra semanal"));
                row.setColumn(QStringLiteral("CONCEPTOSDetalle"), QStringLiteral("Fruta, verdura y pan"));
                row.setColumn(QStringLiteral("Importe"), QString::number(-(i % 500) - 0.25, 'f', 2),
                              QStringLiteral("Edm.Double"));
                row.setColumn(QStringLiteral("Punteado"), QStringLiteral("false"), QStringLiteral("Edm.Boolean"));
                client.insertEntity(QStringLiteral("DIARIO"), row);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
}

qint64 timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.elapsed();
}

qint64 steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Microseconds spent in each step of one run, summed over the step's occurrences, in order of first
// occurrence.
using Steps = QList<QPair<QString, qint64>>;

void addStep(Steps &steps, const QString &name, qint64 microseconds)
{
    for (auto &step : steps) {
        if (step.first == name) {
            step.second += microseconds;
            return;
        }
    }
    steps.append({name, microseconds});
}

Steps readTrace(const QString &fileName, qint64 start, qint64 end)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("fondalia-admin wrote no trace");
    Steps steps;
    qint64 previous = start;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split('\t');
        if (fields.size() != 2)
            continue;
        const qint64 moment = fields.at(0).toLongLong();
        addStep(steps, QString::fromUtf8(fields.at(1)), moment - previous);
        previous = moment;
    }
    addStep(steps, QStringLiteral("exit"), end - previous);
    return steps;
}

// The whole headless sign-in of a device with no cache of its own: process start to the first line it
// prints, which follows the hand-back. With steps given, they receive the program's trace of the run.
qint64 signInProcess(const QString &user, Steps *steps = nullptr)
{
    QTemporaryDir data;
    QProcess admin;
    const QString traceFile = data.filePath(QStringLiteral("trace.txt"));
    if (steps) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FONDALIA_TRACE_FILE"), traceFile);
        admin.setProcessEnvironment(environment);
    }
    admin.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/fondalia-admin"));
    admin.setArguments({QStringLiteral("sync"), QStringLiteral("--user"), user, QStringLiteral("--pass"), Password,
                        QStringLiteral("--data"), data.path(), QStringLiteral("--config-dir"), data.path()});
    QElapsedTimer timer;
    timer.start();
    const qint64 start = steadyMicroseconds();
    admin.start();
    if (!admin.waitForStarted() || !admin.waitForReadyRead(600000))
        throw std::runtime_error("fondalia-admin sync printed nothing");
    const qint64 elapsed = timer.elapsed();
    admin.waitForFinished(600000);
    const qint64 end = steadyMicroseconds();
    if (admin.exitCode() != 0)
        throw std::runtime_error(admin.readAllStandardError().toStdString());
    if (steps)
        *steps = readTrace(traceFile, start, end);
    return elapsed;
}

// Downloads the user's snapshot archive into folder, stores it there and unzips it.
void fetchSnapshot(const QString &user, const QString &folder)
{
    QByteArray bytes;
    BlobClient(LocalCloudStore::settings()).getBlob(QStringLiteral("lastdb"), user, bytes);
    QFile archive(QDir(folder).filePath(QStringLiteral("DB.zip")));
    archive.open(QIODevice::WriteOnly);
    archive.write(bytes);
    archive.close();
    ZipArchive::extractAll(archive.fileName(), folder);
}

// What a sign-in with a snapshot cannot avoid: download the archive, store it and unzip it.
qint64 downloadAndUnzip(const QString &user)
{
    QTemporaryDir data;
    return timed([&] { fetchSnapshot(user, data.path()); });
}

// The same paged requests as a pull, bodies discarded.
qint64 rawFetch(const QString &table, const QString &filter)
{
    const CloudSettings settings = LocalCloudStore::settings();
    StorageEndpoint endpoint(settings.tableEndpoint);
    SharedKeySigner signer(settings.accountName, settings.accountKey);
    CurlSession session(CurlSession::Limits{10, 120, 60});
    const QByteArray resource = table.toLatin1() + "()";
    return timed([&] {
        QByteArray nextPartition, nextRow;
        do {
            QByteArray query = "$filter=" + QUrl::toPercentEncoding(filter) + "&$top=1000";
            if (!nextRow.isEmpty())
                query += "&NextPartitionKey=" + QUrl::toPercentEncoding(QString::fromUtf8(nextPartition))
                         + "&NextRowKey=" + QUrl::toPercentEncoding(QString::fromUtf8(nextRow));
            const QByteArray date = SharedKeySigner::httpDate(QDateTime::currentDateTimeUtc());
            const QByteArray authorization = signer.tableAuthorization("GET", {}, date, endpoint.path(resource));
            const QList<QByteArray> headers{"x-ms-date: " + date, "x-ms-version: 2021-12-02",
                                            "Accept: application/json;odata=minimalmetadata", "DataServiceVersion: 3.0",
                                            "MaxDataServiceVersion: 3.0;NetFx", "Authorization: " + authorization};
            const auto response =
                session.perform("GET", endpoint.url(resource, query), headers, {}, QStringLiteral("bench"));
            nextPartition = response.header("x-ms-continuation-NextPartitionKey");
            nextRow = response.header("x-ms-continuation-NextRowKey");
        } while (!nextRow.isEmpty());
    });
}

// The incremental queries a sign-in with the user's snapshot sends: each table's filter with the lower
// bound the snapshot holds, in the order the program pulls them.
QList<QPair<QString, QString>> incrementalQueries(const QString &user)
{
    QTemporaryDir data;
    fetchSnapshot(user, data.path());
    TFDConnection snapshot;
    snapshot.RestoreFromFile(data.filePath(QStringLiteral("DB.db")));
    QList<QPair<QString, QString>> queries;
    for (const char *table : {"CONFIGURACION", "SCRIPTS", "CAMPOS", "CUENTAS", "DIARIO", "CONCEPTOS", "REMITENTES",
                              "INFORMES", "DIARIOPROGRAMADO", "PERIODICIDAD"}) {
        const QString name = QString::fromLatin1(table);
        const QDateTime since = SyncStateTable(&snapshot).watermark(name, user);
        if (!since.isValid())
            throw std::runtime_error("the snapshot holds no lower bound for a table");
        queries.append(
            {name, TableFilter::equal(CloudNames::PartitionKey, user).andAlso(SyncStateTable::changedSince(since)).text()});
    }
    return queries;
}

// `zip` at its default level and an upload of the archive, as a person would do it by hand.
qint64 zipAndUpload(const QString &databaseFile, const QString &user)
{
    QTemporaryDir scratch;
    const QString archive = scratch.filePath(QStringLiteral("DB.zip"));
    return timed([&] {
        QProcess::execute(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-j"), archive, databaseFile});
        QFile file(archive);
        file.open(QIODevice::ReadOnly);
        BlobClient(LocalCloudStore::settings())
            .putBlockBlob(QStringLiteral("lastdb"), user + QStringLiteral("-raw"), file.readAll(),
                          {{QByteArrayLiteral("x-ms-blob-content-type"), QByteArrayLiteral("application/zip")}});
    });
}

struct Series {
    QString name;
    QList<qint64> values;
    qint64 median() const
    {
        QList<qint64> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(sorted.size() / 2);
    }
    qint64 minimum() const { return *std::min_element(values.begin(), values.end()); }
};

// Steps of the sign-in and the store's answers, in milliseconds from microsecond series.
void reportSteps(const QList<Series> &steps)
{
    for (const Series &series : steps)
        out << QStringLiteral("  %1  median %2 ms  min %3 ms\n")
                   .arg(series.name, -42)
                   .arg(series.median() / 1000.0, 8, 'f', 1)
                   .arg(series.minimum() / 1000.0, 8, 'f', 1);
    out << Qt::endl;
}

void addToSeries(QList<Series> &all, const QString &name, qint64 value)
{
    for (Series &series : all) {
        if (series.name == name) {
            series.values << value;
            return;
        }
    }
    all.append({name, {value}});
}

void report(const Series &work, const Series &raw)
{
    for (const Series *series : {&work, &raw})
        out << QStringLiteral("%1  median %2 ms  min %3 ms\n")
                   .arg(series->name, -44)
                   .arg(series->median(), 6)
                   .arg(series->minimum(), 6);
    out << QStringLiteral("%1  median %2x    min %3x\n")
               .arg(QStringLiteral("ratio"), -44)
               .arg(double(work.median()) / double(qMax<qint64>(1, raw.median())), 6, 'f', 2)
               .arg(double(work.minimum()) / double(qMax<qint64>(1, raw.minimum())), 6, 'f', 2);
    out << Qt::endl;
}

// Runs both sides runs times, alternating which goes first.
void alternate(int runs, Series &first, const std::function<qint64()> &firstWork, Series &second,
               const std::function<qint64()> &secondWork)
{
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            first.values << firstWork();
            second.values << secondWork();
        } else {
            second.values << secondWork();
            first.values << firstWork();
        }
    }
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20000;
    const int runs = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 5;
    if (!LocalCloudStore::settings().isComplete()) {
        out << "The local cloud store is not configured (source the services.env of scripts/services.sh)" << Qt::endl;
        return 2;
    }
    try {
        CloudTestEnvironment::ensureTemplate();
        const QString seeded = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
        const QString user = seeded.isEmpty() ? LocalCloudStore::uniqueName(QStringLiteral("bench")) : seeded;
        if (seeded.isEmpty()) {
            CloudTestEnvironment::addUser(user, Password);
            QTemporaryDir scratch;
            out << "seeding " << rows << " journal rows for " << user << "..." << Qt::endl;
            seedJournal(user, rows, scratch.path());
            // The next pull starts a little before the last complete one; rows written long before a
            // sign-in are outside that overlap, as they are here after this wait.
            QThread::sleep(31);
        }

        QTemporaryDir firstDevice;
        Series pull{QStringLiteral("full first pull of the journal"), {}};
        Series fetch{QStringLiteral("raw page requests"), {}};
        Series handBack{QStringLiteral("hand-back: save, zip, upload"), {}};
        Series byHand{QStringLiteral("zip (command) + upload"), {}};
        {
            DataModuleFixture fixture(firstDevice.path());
            fixture->sPartitionKey = user;
            fixture->PopulateFromLocalSQL(QStringLiteral("DIARIO"), fixture->Diario);
            alternate(
                runs, pull,
                [&] {
                    fixture->FDConnectionLocal->ExecSQL(
                        QStringLiteral("DELETE FROM DIARIO; DROP TABLE IF EXISTS SYNCSTATE"));
                    return timed([&] { fixture->QueryEntities(QStringLiteral("DIARIO"), fixture->Diario); });
                },
                fetch, [&] { return rawFetch(QStringLiteral("DIARIO"), TableFilter::equal(CloudNames::PartitionKey, user).text()); });
            if (fixture.count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")) != rows)
                throw std::runtime_error("the pull did not bring every row");
            const QString database = fixture->sPath + QStringLiteral("DB.db");
            fixture->FDSQLiteBackup->Backup(fixture->FDConnectionLocal, database);
            alternate(
                runs, handBack,
                [&] {
                    return timed([&] {
                        fixture->FDSQLiteBackup->Backup(fixture->FDConnectionLocal, database);
                        fixture->UploadLastDB();
                    });
                },
                byHand, [&] { return zipAndUpload(database, user); });
        }
        const auto kib = [&firstDevice](const char *file) {
            return QFileInfo(firstDevice.filePath(QString::fromLatin1(file))).size() / 1024;
        };
        out << "snapshot: " << kib("DB.zip") << " KiB zipped, " << kib("DB.db") << " KiB" << Qt::endl;

        // A first full sign-in leaves the snapshot that the second device finds up to date.
        signInProcess(user);
        Series signIn{QStringLiteral("second device sign-in (process)"), {}};
        Series download{QStringLiteral("snapshot download + unzip"), {}};
        QList<Series> steps;
        alternate(
            runs, signIn,
            [&] {
                Steps traced;
                const qint64 elapsed = signInProcess(user, &traced);
                for (const auto &[name, microseconds] : std::as_const(traced))
                    addToSeries(steps, name, microseconds);
                return elapsed;
            },
            download, [&] { return downloadAndUnzip(user); });

        // The store's own time to answer the sign-in's incremental queries, one after the other.
        const QList<QPair<QString, QString>> queries = incrementalQueries(user);
        QList<Series> answers;
        for (int run = 0; run < runs; ++run) {
            qint64 total = 0;
            for (const auto &[table, filter] : queries) {
                const qint64 start = steadyMicroseconds();
                rawFetch(table, filter);
                const qint64 microseconds = steadyMicroseconds() - start;
                total += microseconds;
                addToSeries(answers, QStringLiteral("store answer ") + table, microseconds);
            }
            addToSeries(answers, QStringLiteral("store answers, all tables"), total);
        }

        out << Qt::endl << rows << " journal rows, " << runs << " runs each" << Qt::endl << Qt::endl;
        report(signIn, download);
        out << "sign-in steps (from the program's trace; exit is the end of the process):" << Qt::endl;
        reportSteps(steps);
        out << "the same incremental queries, raw:" << Qt::endl;
        reportSteps(answers);
        report(handBack, byHand);
        report(pull, fetch);
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
