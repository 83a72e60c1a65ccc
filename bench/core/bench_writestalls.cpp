// The longest stall of the main thread's event loop, measured by a 5 ms timer, while the program writes
// to the local cloud store on an account with a large journal:
//  - posting a number of due scheduled entries (the five-minute timer's work);
//  - "Crear" in a list: the next id of the journal, claimed in the cloud, and the new row's write.
// Each path is run several times; the longest stall and the median time of a run are reported. The paths
// wait on the store off the main thread, so the stall is the local work between two waits.
// Usage: bench_writestalls [journal rows, default 20000] [due entries, default 50] [runs, default 5], with
// the services.env of scripts/services.sh sourced.
#include "CloudTestEnvironment.h"
#include "DataModuleFixture.h"
#include "LocalCloudStore.h"
#include "TFDTable.h"
#include "TField.h"
#include "TableClient.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace {
QTextStream out(stdout);
const QString Password = QStringLiteral("pw");

void writeRows(const QList<CloudRow> &rows, const QString &table)
{
    const int writers = 8;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            TableClient client(LocalCloudStore::settings());
            for (int i = w; i < rows.size(); i += writers)
                client.insertEntity(table, rows.at(i));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
}

CloudRow journalRow(const QString &user, int i)
{
    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), user);
    row.setColumn(QStringLiteral("RowKey"), QStringLiteral("j%1").arg(i, 8, 10, QLatin1Char('0')));
    row.setColumn(QStringLiteral("ID_DIARIO"), QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')));
    row.setColumn(QStringLiteral("Fecha"), QStringLiteral("2021-03-05T00:00:00.000Z"), QStringLiteral("Edm.DateTime"));
    row.setColumn(QStringLiteral("CONCEPTOSConcepto"), QStringLiteral("Compra semanal"));
    row.setColumn(QStringLiteral("Importe"), QString::number(-(i % 500) - 0.25, 'f', 2), QStringLiteral("Edm.Double"));
    return row;
}

CloudRow dueEntry(const QString &user, const QString &rowKey)
{
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), user);
    row.setColumn(QStringLiteral("RowKey"), rowKey);
    row.setColumn(QStringLiteral("ID_DIARIO"), rowKey);
    row.setColumn(QStringLiteral("Periodicidad"), QStringLiteral("Mensual"));
    row.setColumn(QStringLiteral("Fecha"), first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z"),
                  QStringLiteral("Edm.DateTime"));
    row.setColumn(QStringLiteral("Importe"), QStringLiteral("-650.0"), QStringLiteral("Edm.Double"));
    row.setColumn(QStringLiteral("CONCEPTOSConcepto"), QStringLiteral("Alquiler"));
    return row;
}

struct Measure {
    qint64 stallMs = 0;
    qint64 totalMs = 0;
};

// Runs work from the event loop while a 5 ms timer ticks, and keeps the longest time between two ticks.
Measure measure(const std::function<void()> &work)
{
    Measure result;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.stallMs = std::max(result.stallMs, sinceTick.restart());
    });
    QEventLoop loop;
    QTimer::singleShot(20, [&] {
        QElapsedTimer total;
        total.start();
        work();
        result.totalMs = total.elapsed();
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
    });
    sinceTick.start();
    ticker.start(5);
    loop.exec();
    return result;
}

void report(const QString &path, QList<Measure> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Measure &a, const Measure &b) { return a.totalMs < b.totalMs; });
    const qint64 longest = std::max_element(runs.begin(), runs.end(), [](const Measure &a, const Measure &b) {
                               return a.stallMs < b.stallMs;
                           })->stallMs;
    out << path << ": longest main-thread stall " << longest << " ms; median run " << runs.at(runs.size() / 2).totalMs
        << " ms (" << runs.size() << " runs)" << Qt::endl;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int journalRows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20000;
    const int dueEntries = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 50;
    const int runs = argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 5;
    if (!LocalCloudStore::settings().isComplete()) {
        out << LocalCloudStore::notConfigured << Qt::endl;
        return 2;
    }
    CloudTestEnvironment::ensureTemplate();
    const QString user = LocalCloudStore::uniqueName(QStringLiteral("stalls"));
    CloudTestEnvironment::addUser(user, Password);
    QList<CloudRow> journal;
    for (int i = 0; i < journalRows; ++i)
        journal << journalRow(user, i);
    writeRows(journal, QStringLiteral("DIARIO"));

    QTemporaryDir data;
    DataModuleFixture device(data.path());
    if (!device.signIn(user, Password)) {
        out << "sign-in refused" << Qt::endl;
        return 1;
    }
    out << journalRows << " journal rows, " << dueEntries << " due entries per posting" << Qt::endl;

    QList<Measure> postings;
    for (int run = 0; run < runs; ++run) {
        QList<CloudRow> due;
        for (int i = 0; i < dueEntries; ++i)
            due << dueEntry(user, QStringLiteral("p%1-%2").arg(run).arg(i, 4, 10, QLatin1Char('0')));
        writeRows(due, QStringLiteral("DIARIOPROGRAMADO"));
        postings << measure([&] { device->qAutomaticInvoices(); });
    }
    report(QStringLiteral("posting %1 due entries").arg(dueEntries), postings);

    QList<Measure> creates;
    TFDTable *diario = device->Diario;
    for (int run = 0; run < runs * 4; ++run) {
        creates << measure([&] {
            diario->Append();
            diario->FieldByName(QStringLiteral("ID_DIARIO"))
                ->setAsString(device->qGetNextDataBaseId(QStringLiteral("DIARIO"), QStringLiteral("ID_DIARIO"), QString()));
            diario->FieldByName(QStringLiteral("Importe"))->setAsFloat(-12.5);
            if (device->WriteEntity(diario, QStringLiteral("DIARIO"), QStringLiteral("INSERT")).written())
                diario->Post();
            else
                diario->Cancel();
        });
    }
    report(QStringLiteral("\"Crear\" (next id and write)"), creates);
    return 0;
}
