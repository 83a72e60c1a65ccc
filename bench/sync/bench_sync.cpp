// Synchronisation timings against the local cloud store, at each journal size, each next to the work it
// cannot avoid:
//  - a second device signing in with an up-to-date snapshot: the whole `fondalia-admin sync` process, from
//    its start to its exit, against the whole process of a small native program without Qt (signin_floor)
//    that downloads and unzips the snapshot, restores it into an in-memory SQLite database and sends the
//    same incremental query per table; with the peak memory of each per journal row;
//  - the hand-back's save, zip and upload of a changed cache against `zip` and an upload of the same file;
//  - a full first pull of the journal against fetching the same pages with no processing.
// The sign-in is broken down into the steps the program marks when FONDALIA_TRACE_FILE is set, next to the
// store's own time to answer the same incremental queries. The two sides of each pair alternate in order;
// medians count (the machine is shared).
// The journal is loaded in entity group transactions of 100 rows of one partition per request.
// Usage: bench_sync [--rows 20k,80k] [--runs 5] [--user NAME], with the services.env of scripts/services.sh
// sourced (a store of its own keeps other data out of the store's scans). --user names a user an earlier run
// seeded, with one row count.
#include "BenchJournal.h"
#include "BenchOptions.h"
#include "BenchSeries.h"
#include "BlobClient.h"
#include "ChildProcess.h"
#include "CloudNames.h"
#include "CloudTestEnvironment.h"
#include "CurlSession.h"
#include "DataModuleFixture.h"
#include "LocalCloudStore.h"
#include "SharedKeySigner.h"
#include "StorageEndpoint.h"
#include "SyncStateTable.h"
#include "TableBatchWriter.h"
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
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <functional>

namespace {
QTextStream out(stdout);
const QString Password = QStringLiteral("pw");

void seedJournal(const QString &user, int count)
{
    QList<CloudRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << BenchJournal::cloudRow(user, i);
    TableBatchWriter(LocalCloudStore::settings()).insert(QStringLiteral("DIARIO"), rows);
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

qint64 steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds spent in each step of one run, summed over the step's occurrences, in order of first
// occurrence. Pulls run side by side: a step is the time since the step marked before it.
using Steps = QList<QPair<QString, double>>;

void addStep(QList<BenchSeries> &all, const QString &name, double value)
{
    for (BenchSeries &series : all) {
        if (series.name == name) {
            series.values << value;
            return;
        }
    }
    all.append({name, {value}});
}

Steps readTrace(const QString &fileName, qint64 start, qint64 end)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("fondalia-admin wrote no trace");
    Steps steps;
    qint64 previous = start;
    const auto add = [&steps](const QString &name, double ms) {
        for (auto &step : steps) {
            if (step.first == name) {
                step.second += ms;
                return;
            }
        }
        steps.append({name, ms});
    };
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split('\t');
        if (fields.size() != 2)
            continue;
        const qint64 moment = fields.at(0).toLongLong();
        add(QString::fromUtf8(fields.at(1)), (moment - previous) / 1000.0);
        previous = moment;
    }
    add(QStringLiteral("exit"), (end - previous) / 1000.0);
    return steps;
}

// The arguments of a headless sign-in of a device with no cache of its own, in folder.
QStringList signInArguments(const QString &user, const QString &folder)
{
    return {QStringLiteral("sync"), QStringLiteral("--user"), user, QStringLiteral("--pass"), Password,
            QStringLiteral("--data"), folder, QStringLiteral("--config-dir"), folder};
}

QString program(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name);
}

// The whole headless sign-in, from the process's start to its exit, in milliseconds. With steps given,
// they receive the program's trace of the run.
double signInProcess(const QString &user, Steps *steps = nullptr)
{
    QTemporaryDir data;
    const QString traceFile = data.filePath(QStringLiteral("trace.txt"));
    if (steps)
        qputenv("FONDALIA_TRACE_FILE", QFile::encodeName(traceFile));
    const qint64 start = steadyMicroseconds();
    const ChildProcess::Result result = ChildProcess::run(program("fondalia-admin"), signInArguments(user, data.path()));
    const qint64 end = steadyMicroseconds();
    qunsetenv("FONDALIA_TRACE_FILE");
    if (result.exitCode != 0)
        throw std::runtime_error("fondalia-admin sync: " + result.errors.toStdString());
    if (steps)
        *steps = readTrace(traceFile, start, end);
    return result.milliseconds;
}

QStringList floorArguments(const QString &user, const QString &folder, const QList<QPair<QString, QString>> &queries)
{
    QStringList arguments{folder, user};
    for (const auto &[table, filter] : queries)
        arguments << table << filter;
    return arguments;
}

// The floor of that sign-in, as a small native program, with the same incremental queries. With steps
// given, they receive its trace.
double floorProcess(const QString &user, const QList<QPair<QString, QString>> &queries, Steps *steps = nullptr)
{
    QTemporaryDir data;
    const QString traceFile = data.filePath(QStringLiteral("trace.txt"));
    if (steps)
        qputenv("FONDALIA_TRACE_FILE", QFile::encodeName(traceFile));
    const qint64 start = steadyMicroseconds();
    const ChildProcess::Result result = ChildProcess::run(program("signin_floor"), floorArguments(user, data.path(), queries));
    const qint64 end = steadyMicroseconds();
    qunsetenv("FONDALIA_TRACE_FILE");
    if (result.exitCode != 0)
        throw std::runtime_error("signin_floor: " + result.errors.toStdString());
    if (steps)
        *steps = readTrace(traceFile, start, end);
    return result.milliseconds;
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

// The same paged requests as a pull, bodies discarded.
double rawFetch(const QString &table, const QString &filter)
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
// bound the snapshot holds.
QList<QPair<QString, QString>> incrementalQueries(const QString &user)
{
    QTemporaryDir data;
    fetchSnapshot(user, data.path());
    TFDConnection snapshot;
    snapshot.RestoreFromFile(data.filePath(QStringLiteral("DB.db")));
    QList<QPair<QString, QString>> queries;
    for (const char *table : {"CONFIGURACION", "SCRIPTS", "CAMPOS", "DIARIO", "CONCEPTOS", "REMITENTES", "CUENTAS",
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
double zipAndUpload(const QString &databaseFile, const QString &user)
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

void reportSteps(const QList<BenchSeries> &steps)
{
    for (const BenchSeries &series : steps)
        out << QStringLiteral("  %1 %2\n").arg(series.name, -42).arg(milliseconds(series.median()));
    out << Qt::endl;
}

void report(const BenchSeries &work, const BenchSeries &floor)
{
    out << QStringLiteral("%1 %2\n").arg(work.name, -46).arg(milliseconds(work.median()));
    out << QStringLiteral("%1 %2\n").arg(floor.name, -46).arg(milliseconds(floor.median()));
    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("ratio"), -46).arg(ratio(work, floor).rightJustified(11));
    out << Qt::endl;
}

// Runs both sides runs times, alternating which goes first.
void alternate(int runs, BenchSeries &first, const std::function<double()> &firstWork, BenchSeries &second,
               const std::function<double()> &secondWork)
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

void measure(int rows, int runs, const QString &seeded)
{
    const QString user = seeded.isEmpty() ? LocalCloudStore::uniqueName(QStringLiteral("bench")) : seeded;
    if (seeded.isEmpty()) {
        CloudTestEnvironment::addUser(user, Password);
        out << "seeding " << rows << " journal rows for " << user << " (batches of "
            << TableBatchWriter::RowsPerBatch << ")..." << Qt::endl;
        const double seeding = timed([&] { seedJournal(user, rows); });
        out << "  seeded in " << QString::number(seeding / 1000, 'f', 1) << " s" << Qt::endl;
        // The next pull starts a little before the last complete one; rows written long before a sign-in
        // are outside that overlap, as they are here after this wait.
        QThread::sleep(31);
    }

    QTemporaryDir firstDevice;
    BenchSeries pull{QStringLiteral("full first pull of the journal"), {}};
    BenchSeries fetch{QStringLiteral("raw page requests"), {}};
    BenchSeries handBack{QStringLiteral("hand-back: save, zip, upload"), {}};
    BenchSeries byHand{QStringLiteral("zip (command) + upload"), {}};
    {
        DataModuleFixture fixture(firstDevice.path());
        fixture->sPartitionKey = user;
        fixture->PopulateFromLocalSQL(QStringLiteral("DIARIO"), fixture->Diario);
        alternate(
            runs, pull,
            [&] {
                fixture->FDConnectionLocal->ExecSQL(QStringLiteral("DELETE FROM DIARIO; DROP TABLE IF EXISTS SYNCSTATE"));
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

    // A first full sign-in leaves the snapshot that the second device finds up to date.
    signInProcess(user);
    const QList<QPair<QString, QString>> queries = incrementalQueries(user);
    BenchSeries signIn{QStringLiteral("second device sign-in (whole process)"), {}};
    BenchSeries floor{QStringLiteral("floor: native download, unzip, restore, queries"), {}};
    QList<BenchSeries> steps, floorSteps;
    alternate(
        runs, signIn,
        [&] {
            Steps traced;
            const double ms = signInProcess(user, &traced);
            for (const auto &[name, step] : std::as_const(traced))
                addStep(steps, name, step);
            return ms;
        },
        floor,
        [&] {
            Steps traced;
            const double ms = floorProcess(user, queries, &traced);
            for (const auto &[name, step] : std::as_const(traced))
                addStep(floorSteps, name, step);
            return ms;
        });
    qint64 signInPeak = 0, floorPeak = 0;
    {
        QTemporaryDir data, floorData;
        signInPeak = ChildProcess::peakMemory(program("fondalia-admin"), signInArguments(user, data.path()));
        floorPeak = ChildProcess::peakMemory(program("signin_floor"), floorArguments(user, floorData.path(), queries));
    }

    // The store's own time to answer the sign-in's incremental queries, one after the other.
    QList<BenchSeries> answers;
    for (int run = 0; run < runs; ++run) {
        double total = 0;
        for (const auto &[table, filter] : queries) {
            const double ms = rawFetch(table, filter);
            total += ms;
            addStep(answers, QStringLiteral("store answer ") + table, ms);
        }
        addStep(answers, QStringLiteral("store answers, all tables"), total);
    }

    out << Qt::endl << rows << " journal rows, median of " << runs << " runs; snapshot " << kib("DB.zip")
        << " KiB zipped, " << kib("DB.db") << " KiB" << Qt::endl << Qt::endl;
    report(signIn, floor);
    out << QStringLiteral("%1 %2 B/row (floor %3 B/row)\n")
               .arg(QStringLiteral("peak memory of the sign-in process"), -46)
               .arg(double(signInPeak) / rows, 0, 'f', 0)
               .arg(double(floorPeak) / rows, 0, 'f', 0)
        << Qt::endl;
    out << "sign-in steps (from the program's trace; pulls run side by side, each step is the time since the one"
        << " before; exit is the end of the process):" << Qt::endl;
    reportSteps(steps);
    out << "the floor's steps:" << Qt::endl;
    reportSteps(floorSteps);
    out << "the same incremental queries, raw, one after the other:" << Qt::endl;
    reportSteps(answers);
    report(handBack, byHand);
    report(pull, fetch);
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(app.arguments(), {20000, 80000}, 5);
    if (!LocalCloudStore::settings().isComplete()) {
        out << "The local cloud store is not configured (source the services.env of scripts/services.sh)" << Qt::endl;
        return 2;
    }
    try {
        CloudTestEnvironment::ensureTemplate();
        for (const int rows : options.rows)
            measure(rows, options.runs, options.user);
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
