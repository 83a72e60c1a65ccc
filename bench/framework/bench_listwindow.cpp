// The journal list window at each row count, in a process of its own per count:
//  - opened to a painted grid, next to its floor: a bare sqlite3 scan of the same SELECT that reads every
//    column of every row (bench JournalBench::scan);
//  - the footer after one edit (the row's old amount out, its new one in) and after a filter change (every
//    row summed);
//  - scrolling to the last row and paging back through the last rows;
//  - memory: the peak growth of opening the list and of the floor scan, per row, each in a process of its
//    own, and the whole process's growth per journal row: from the signed-in user without rows to the peak
//    with the rows in the cache and the list open.
// Usage: bench_listwindow [--rows 10k,100k,1m] [--runs 5], with the local cloud store of scripts/services.sh.
#include "BenchOptions.h"
#include "BenchSeries.h"
#include "ChildProcess.h"
#include "DataModuleWidgets.h"
#include "JournalBench.h"
#include "ProcessMemory.h"
#include "TFDConnection.h"
#include "UnitQDBFormListDiario.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace JournalBench;

namespace {
QTextStream out(stdout);

double elapsed(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void paint(QWidget *widget)
{
    QApplication::processEvents();
    widget->repaint();
}

TQDBFormListDiario *openList()
{
    auto *list = TForm::Create<TQDBFormListDiario>(nullptr);
    list->resize(1200, 700);
    list->show();
    paint(list->wwDataGrid->viewport());
    return list;
}

// One row count, timed: prints "name<TAB>value" lines.
int measureTimes(DataModuleFixture &module, int rows, int runs)
{
    TFDConnection *connection = module->FDConnectionLocal;
    BenchSeries floor, open, edit, footerEdit, footerAll, end, page;
    std::unique_ptr<TQDBFormListDiario> list;
    for (int run = 0; run < runs; ++run) {
        list.reset();
        QElapsedTimer timer;
        timer.start();
        if (scan(connection, Select) != size_t(rows))
            return 1;
        floor.values << elapsed(timer);
        timer.restart();
        list.reset(openList());
        open.values << elapsed(timer);
    }
    // The footer is on once the list is in place.
    while (!list->wwDataGrid->Options().testFlag(TwwDataGrid::dgShowFooter))
        QApplication::processEvents();
    TFDQuery *query = list->QueryMaster;
    TField *amount = query->FieldByName(QStringLiteral("Importe"));
    for (int run = 0; run < runs; ++run) {
        query->setRecNo(1 + run * 37 % rows);
        QElapsedTimer timer;
        timer.start();
        query->Edit();
        amount->setAsFloat(amount->AsFloat() - 1);
        query->Post();   // the list's own after-post handler updates the footer
        edit.values << elapsed(timer);
        timer.restart();
        list->qUpdateFooter();
        footerEdit.values << elapsed(timer);
        query->setFiltered(!query->Filtered());   // no filter text: every row either way, summed again
        timer.restart();
        list->qUpdateFooter();
        footerAll.values << elapsed(timer);
    }
    QScrollBar *bar = list->wwDataGrid->verticalScrollBar();
    for (int run = 0; run < runs; ++run) {
        list->wwDataGrid->scrollToTop();
        paint(list->wwDataGrid->viewport());
        QElapsedTimer timer;
        timer.start();
        list->wwDataGrid->scrollToBottom();
        paint(list->wwDataGrid->viewport());
        end.values << elapsed(timer);
        // Page by page back up through the last rows, at most 20,000.
        const int stop = std::max(bar->minimum(), bar->maximum() - 20000);
        while (bar->value() > stop) {
            timer.restart();
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            paint(list->wwDataGrid->viewport());
            page.values << elapsed(timer);
        }
    }
    const auto print = [](const char *name, double value) { out << name << '\t' << value << Qt::endl; };
    print("floor", floor.median());
    print("open", open.median());
    print("edit", edit.median());
    print("footer-edit", footerEdit.median());
    print("footer-all", footerAll.median());
    print("end", end.median());
    print("page", page.median());
    print("page-slowest", page.values.isEmpty() ? 0 : *std::max_element(page.values.begin(), page.values.end()));
    return 0;
}

// One row count: the peak growth of the floor scan or of opening the list, and the whole process's growth
// from the signed-in user without rows to the peak.
int measureMemory(int rows, const QString &what)
{
    QTemporaryDir data;
    const std::unique_ptr<DataModuleFixture> module = signIn(data);
    if (!module)
        return 1;
    const qint64 start = ProcessMemory::residentBytes();
    fill(*module, rows);
    const qint64 before = ProcessMemory::residentBytes();
    ProcessMemory::resetPeak();
    std::unique_ptr<QWidget> list;
    if (what == QLatin1String("floor"))
        scan((*module)->FDConnectionLocal, Select);
    else
        list.reset(openList());
    const qint64 peak = ProcessMemory::peakBytes();
    out << "growth\t" << peak - before << Qt::endl;
    out << "process\t" << peak - start << Qt::endl;
    return 0;
}

QMap<QString, double> readLines(const QByteArray &output)
{
    QMap<QString, double> values;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('\t');
        if (fields.size() == 2)
            values.insert(QString::fromUtf8(fields.at(0)), fields.at(1).toDouble());
    }
    return values;
}
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DataModuleWidgets::Register();
    QStringList rest;
    const BenchOptions options = BenchOptions::parse(app.arguments(), {10000, 100000, 1000000}, 5, &rest);
    if (rest.size() >= 2 && rest.at(0) == QLatin1String("--times")) {
        const int rows = BenchOptions::count(rest.at(1));
        QTemporaryDir data;
        const std::unique_ptr<DataModuleFixture> module = prepare(data, rows);
        return module ? measureTimes(*module, rows, options.runs) : 1;
    }
    if (rest.size() >= 3 && rest.at(0) == QLatin1String("--memory"))
        return measureMemory(BenchOptions::count(rest.at(1)), rest.at(2));

    out << "journal list window, median of " << options.runs << " runs (the machine is shared: medians, not best runs)"
        << Qt::endl;
    for (const int rows : options.rows) {
        const QString count = QString::number(rows);
        const QString self = QCoreApplication::applicationFilePath();
        const ChildProcess::Result timed =
            ChildProcess::run(self, {QStringLiteral("--times"), count, QStringLiteral("--runs"), QString::number(options.runs)});
        if (timed.exitCode != 0) {
            out << rows << " rows: failed\n" << timed.output << timed.errors << Qt::endl;
            return 1;
        }
        const QMap<QString, double> t = readLines(timed.output);
        const QMap<QString, double> floorMemory =
            readLines(ChildProcess::run(self, {QStringLiteral("--memory"), count, QStringLiteral("floor")}).output);
        const QMap<QString, double> listMemory =
            readLines(ChildProcess::run(self, {QStringLiteral("--memory"), count, QStringLiteral("list")}).output);
        const auto perRow = [rows](double bytes) { return QString::number(bytes / rows, 'f', 0) + QStringLiteral(" B/row"); };

        out << Qt::endl << rows << " journal rows" << Qt::endl;
        out << "  floor: bare sqlite3 scan of the SELECT   " << milliseconds(t.value("floor")) << Qt::endl;
        out << "  list window opened to a painted grid   " << milliseconds(t.value("open")) << "   ratio "
            << QString::number(t.value("open") / t.value("floor"), 'f', 2) << "x" << Qt::endl;
        out << "  one edit posted (footer included)      " << milliseconds(t.value("edit")) << Qt::endl;
        out << "  footer after one edit                  " << milliseconds(t.value("footer-edit")) << Qt::endl;
        out << "  footer after a filter change (all rows)" << milliseconds(t.value("footer-all")) << Qt::endl;
        out << "  scroll to the last row and paint       " << milliseconds(t.value("end")) << Qt::endl;
        out << "  page step near the end: median         " << milliseconds(t.value("page")) << ", slowest "
            << milliseconds(t.value("page-slowest"), 0) << Qt::endl;
        out << "  peak memory, floor scan                " << perRow(floorMemory.value("growth")) << Qt::endl;
        out << "  peak memory, list opened               " << perRow(listMemory.value("growth")) << Qt::endl;
        out << "  whole process per journal row          " << perRow(listMemory.value("process")) << Qt::endl;
    }
    return 0;
}
