// Opens a journal list window over 100,000 cached rows to a painted grid, next to reading the same
// SELECT into memory with the sqlite3 C API alone (the floor); recomputes its footer total; then scrolls
// the grid to the end, and reports the peak memory of each.
#include "DataModuleWidgets.h"
#include "JournalBench.h"
#include "UnitQDBFormListDiario.h"
#include "TFDConnection.h"
#include "TFDTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace JournalBench;

namespace {
QTextStream out(stdout);
// The floor: every row of the SELECT copied into memory through the C API.
size_t rawRead(TFDConnection *connection)
{
    return readAll(connection, Select);
}

void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Resident and peak resident memory in MB.
QPair<qint64, qint64> memory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
            else if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
        }
    }
    return {rss, peak};
}

void paint(QWidget *widget)
{
    QApplication::processEvents();
    widget->repaint();
}

// In a process of its own: the growth of the peak resident memory over the floor read or the list opening.
int measureMemory(DataModuleFixture &module, const QString &what)
{
    const qint64 before = memory().first;
    resetPeakMemory();
    std::unique_ptr<QWidget> list;
    if (what == QLatin1String("floor")) {
        rawRead(module->FDConnectionLocal);
    } else {
        list.reset(TForm::Create<TQDBFormListDiario>(nullptr));
        list->show();
        paint(static_cast<TQDBFormList *>(list.get())->wwDataGrid->viewport());
    }
    out << memory().second - before << Qt::endl;
    return 0;
}

qint64 childMemory(const QString &what)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), what});
    child.waitForFinished(600000);
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    return lines.last().trimmed().toLongLong();
}
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DataModuleWidgets::Register();
    QTemporaryDir data;
    const std::unique_ptr<DataModuleFixture> module = prepare(data);
    if (!module)
        return 1;
    if (app.arguments().size() == 3 && app.arguments().at(1) == QLatin1String("--memory"))
        return measureMemory(*module, app.arguments().at(2));
    out << "rows: " << module->count(QStringLiteral("SELECT COUNT(*) FROM DIARIO")) << Qt::endl;

    constexpr qint64 Never = std::numeric_limits<qint64>::max();
    qint64 floorBest = Never, openBest = Never, pullBest = Never, reloadBest = Never, queryBest = Never,
           endBest = Never, footerBest = Never;
    qint64 stepMax = 0, stepTotal = 0, steps = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (rawRead((*module)->FDConnectionLocal) != size_t(Rows))
            return 1;
        floorBest = std::min(floorBest, timer.elapsed());

        // The parts of the opening: the table's pull (which reloads the table dataset) and the query alone.
        timer.restart();
        (*module)->QueryEntities(QStringLiteral("DIARIO"), (*module)->Diario);
        pullBest = std::min(pullBest, timer.elapsed());
        timer.restart();
        (*module)->Diario->Refresh();
        reloadBest = std::min(reloadBest, timer.elapsed());
        {
            TFDQuery query;
            query.setConnection((*module)->FDConnectionLocal);
            timer.restart();
            query.Open(Select);
            queryBest = std::min(queryBest, timer.elapsed());
        }

        timer.restart();
        std::unique_ptr<TQDBFormListDiario> list(TForm::Create<TQDBFormListDiario>(nullptr));
        list->show();
        paint(list->wwDataGrid->viewport());
        openBest = std::min(openBest, timer.elapsed());

        // The footer's exact total over every row, as after each post, delete or filter change.
        while (!list->wwDataGrid->Options().testFlag(TwwDataGrid::dgShowFooter))
            QApplication::processEvents();
        timer.restart();
        list->qUpdateFooter();
        footerBest = std::min(footerBest, timer.nsecsElapsed() / 1000);

        timer.restart();
        list->wwDataGrid->scrollToBottom();
        paint(list->wwDataGrid->viewport());
        endBest = std::min(endBest, timer.elapsed());
        // Page by page back up through the last 20,000 rows.
        QScrollBar *bar = list->wwDataGrid->verticalScrollBar();
        const int stop = bar->maximum() - 20000;
        while (bar->value() > stop) {
            timer.restart();
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            paint(list->wwDataGrid->viewport());
            const qint64 step = timer.nsecsElapsed() / 1000;
            stepMax = std::max(stepMax, step);
            stepTotal += step;
            ++steps;
        }
    }
    out << "best of 3, " << Rows << " journal rows" << Qt::endl;
    out << "floor (sqlite3 C API SELECT into memory): " << floorBest << " ms" << Qt::endl;
    out << "list window opened to a painted grid:     " << openBest << " ms" << Qt::endl;
    out << "  the table's pull alone:                 " << pullBest << " ms" << Qt::endl;
    out << "    of which the table dataset's reload:  " << reloadBest << " ms" << Qt::endl;
    out << "  the master query alone:                 " << queryBest << " ms" << Qt::endl;
    out << "ratio open / floor:                       " << QString::number(double(openBest) / floorBest, 'f', 2)
        << Qt::endl;
    out << "footer total of Importe recomputed:       " << footerBest << " us" << Qt::endl;
    out << "scroll to the last row and paint:         " << endBest << " ms" << Qt::endl;
    out << "page steps near the end: average " << stepTotal / std::max<qint64>(steps, 1) << " us, slowest " << stepMax
        << " us (" << steps << " steps)" << Qt::endl;
    out << "peak memory growth, floor read:           " << childMemory(QStringLiteral("floor")) << " MB" << Qt::endl;
    out << "peak memory growth, list opened:          " << childMemory(QStringLiteral("list")) << " MB" << Qt::endl;
    return 0;
}
