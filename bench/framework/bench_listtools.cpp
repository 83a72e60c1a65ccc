// The list window's tools over the journal at each row count (a process of its own per count), each timed
// from its trigger (the search's 750 ms wait aside) to the painted grid, next to its floor:
//  - free-text search: the tool runs a SELECT; the floor is a bare sqlite3 scan of the same statement with
//    the same bound pattern;
//  - filter by one field and title sort: the tools work on the rows already in memory; the floor is the
//    same test or the same sort over the same keys, copied into plain vectors beforehand;
//  - export of every row to each format: the floor writes the same bytes with stdio.
// Each line gives medians: the tool to the painted grid, the tool's own work (without the paint), the floor,
// the ratio of the tool's own work to the floor, and the peak memory the tool took per row.
// Usage: bench_listtools [--rows 10k,100k,1m] [--runs 5], with the local cloud store of scripts/services.sh.
#include "BenchOptions.h"
#include "BenchSeries.h"
#include "ChildProcess.h"
#include "DataModuleWidgets.h"
#include "FieldValue.h"
#include "JournalBench.h"
#include "ProcessMemory.h"
#include "TButton.h"
#include "TFDConnection.h"
#include "TFDParam.h"
#include "TSpeedButton.h"
#include "TwwEdit.h"
#include "UnitQDBFormListDiario.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

using namespace JournalBench;

namespace {
QTextStream out(stdout);
int Runs = 5;
int Rows = 0;

// Milliseconds of each run of work, prepare run untimed before each.
BenchSeries timed(const std::function<void()> &prepare, const std::function<void()> &work)
{
    BenchSeries series;
    for (int run = 0; run < Runs; ++run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        series.values << timer.nsecsElapsed() / 1e6;
    }
    return series;
}

void paint(TQDBFormList *list)
{
    QApplication::processEvents();
    list->wwDataGrid->viewport()->repaint();
    list->wwDataGrid->horizontalHeader()->viewport()->repaint();
}

struct ToolTimes {
    BenchSeries painted;   // from the trigger to the painted grid
    BenchSeries own;       // the trigger's own work
    qint64 peak = 0;
};

// Runs the tool: untimed prepare, then the trigger, timed alone and to the painted grid.
ToolTimes timeTool(TQDBFormList *list, const std::function<void()> &prepare, const std::function<void()> &trigger)
{
    ToolTimes times;
    for (int run = 0; run < Runs; ++run) {
        prepare();
        const qint64 before = ProcessMemory::residentBytes();
        ProcessMemory::resetPeak();
        QElapsedTimer timer;
        timer.start();
        trigger();
        times.own.values << timer.nsecsElapsed() / 1e6;
        paint(list);
        times.painted.values << timer.nsecsElapsed() / 1e6;
        times.peak = std::max(times.peak, ProcessMemory::peakBytes() - before);
    }
    return times;
}

void line(const QString &what, const ToolTimes &tool, const BenchSeries &floor, int rows)
{
    out << "  " << what.leftJustified(40) << milliseconds(tool.painted.median()) << milliseconds(tool.own.median())
        << milliseconds(floor.median()) << ratio(tool.own, floor).rightJustified(9) << QString::number(rows).rightJustified(8)
        << QString::number(double(tool.peak) / Rows, 'f', 0).rightJustified(6) << " B/row" << Qt::endl;
}

// The values of one field of the master query's rows in view, as plain vectors.
std::vector<double> numbers(TFDQuery *query, const QString &field)
{
    const TField *f = query->FieldByName(field);
    std::vector<double> values;
    for (int row = 0; row < query->RecordCount(); ++row)
        values.push_back(FieldValue::toFloat(f->DataType(), query->storedValueAt(row, f->Index())));
    return values;
}

std::vector<QString> texts(TFDQuery *query, const QString &field)
{
    const TField *f = query->FieldByName(field);
    std::vector<QString> values;
    for (int row = 0; row < query->RecordCount(); ++row)
        values.push_back(query->storedValueAt(row, f->Index()).toString());
    return values;
}

void search(TQDBFormListDiario *list, TFDConnection *connection, const QString &text)
{
    const ToolTimes tool = timeTool(
        list,
        [&] {
            list->ActionRefrescar->trigger();
            list->wwSearchBox->setText(text);
            paint(list);
        },
        [&] { list->TimerDelaySearchTimer(list->TimerDelaySearch); });
    const int rows = list->QueryMaster->RecordCount();
    // The statement the search built, with the same bound pattern.
    const QString sql = QString(list->QueryMaster->SQL()).replace(QLatin1String(":sTexto"), QLatin1String("?1"));
    const QString pattern = list->QueryMaster->FindParam(QStringLiteral("sTexto"))->AsString();
    const BenchSeries floor = timed([] {}, [&] { scan(connection, sql, {pattern}); });
    line(QStringLiteral("search \"%1\"").arg(text), tool, floor, rows);
    list->ActionRefrescar->trigger();
}

void filter(TQDBFormListDiario *list, const QString &field, int op, const QString &value,
            const std::function<int()> &floorWork)
{
    list->PanelFiltrar->hide();
    list->SpeedButtonFiltrarClick(list->SpeedButtonFiltrar);
    list->ComboBoxField->setCurrentIndex(list->ComboBoxField->findData(field));
    list->ComboBoxFilterSymbolText->setCurrentIndex(op);
    list->EditValue->setText(value);
    const ToolTimes tool = timeTool(
        list, [&] { list->ButtonFilterCancelClick(list->ButtonFilterCancel); paint(list); },
        [&] { list->ButtonFilterOkClick(list->ButtonFilterOk); });
    const int rows = list->QueryMaster->RecordCount();
    const QString text = list->QueryMaster->Filter();
    list->ButtonFilterCancelClick(list->ButtonFilterCancel);
    int matched = 0;
    const BenchSeries floor = timed([] {}, [&] { matched = floorWork(); });
    if (matched != rows)
        out << "  (the floor matched " << matched << " rows)" << Qt::endl;
    line(QStringLiteral("filter %1").arg(text), tool, floor, rows);
}

void sort(TQDBFormListDiario *list, const QString &field, const std::function<void()> &floorWork)
{
    TwwDataGrid *grid = list->wwDataGrid;
    QHeaderView *titles = grid->horizontalHeader();
    const int section = grid->ColumnIndex(grid->ColumnByFieldName(field));
    // The title under the pointer, wherever the grid has scrolled to.
    QPoint point;
    const auto aim = [&] {
        grid->setTag(0);
        grid->scrollTo(grid->model()->index(0, section));
        paint(list);
        point = titles->viewport()->mapTo(grid, QPoint(titles->sectionViewportPosition(section)
                                                           + titles->sectionSize(section) / 2, titles->height() / 2));
    };
    const ToolTimes tool = timeTool(list, aim, [&] { list->wwDataGridMouseUp(grid, Qt::LeftButton, point); });
    const BenchSeries floor = timed([] {}, floorWork);
    line(QStringLiteral("title sort by %1").arg(list->QueryMaster->IndexFieldNames()), tool, floor,
         list->QueryMaster->RecordCount());
}

template <typename T, typename Less> void sortIndexes(const std::vector<T> &keys, Less less, bool descending)
{
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return descending ? less(keys[b], keys[a]) : less(keys[a], keys[b]); });
}

void exportTo(TQDBFormListDiario *list, GridExportWriter::Format format, const QString &folder)
{
    const QString path = folder + QStringLiteral("/exp.") + GridExportWriter::extension(format);
    const ToolTimes tool = timeTool(list, [] {}, [&] { list->wwDataGrid->ExportToFile(format, path); });
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QByteArray copy = (folder + QStringLiteral("/stdio.bin")).toLocal8Bit();
    const BenchSeries floor = timed([] {}, [&] {
        FILE *stream = std::fopen(copy.constData(), "wb");
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        std::fclose(stream);
    });
    line(QStringLiteral("export %1 (%2 MB)").arg(GridExportWriter::extension(format)).arg(bytes.size() / 1e6, 0, 'f', 1),
         tool, floor, list->QueryMaster->RecordCount());
}

int measure(int rows)
{
    Rows = rows;
    QTemporaryDir data;
    const std::unique_ptr<DataModuleFixture> module = prepare(data, rows);
    if (!module)
        return 1;
    TFDConnection *connection = (*module)->FDConnectionLocal;
    std::unique_ptr<TQDBFormListDiario> list(TForm::Create<TQDBFormListDiario>(nullptr));
    list->resize(1200, 700);
    list->show();
    paint(list.get());
    TFDQuery *query = list->QueryMaster;

    out << Qt::endl << rows << " journal rows" << Qt::endl;
    out << "  " << QStringLiteral("tool").leftJustified(40) << "    painted" << "   own work" << "      floor"
        << "    ratio" << "    rows" << "  peak memory" << Qt::endl;
    search(list.get(), connection, QStringLiteral("Peña"));
    search(list.get(), connection, QStringLiteral("0000054321"));
    search(list.get(), connection, QStringLiteral("50%"));

    const std::vector<double> amounts = numbers(query, QStringLiteral("Importe"));
    const std::vector<QString> counterparties = texts(query, QStringLiteral("REMITENTESNombre"));
    const std::vector<QString> dates = texts(query, QStringLiteral("Fecha"));
    const std::vector<QString> details = texts(query, QStringLiteral("CONCEPTOSDetalle"));
    const auto count = [](const auto &values, const auto &test) {
        return int(std::count_if(values.begin(), values.end(), test));
    };
    filter(list.get(), QStringLiteral("Importe"), 3, QStringLiteral("-10"),
           [&] { return count(amounts, [](double v) { return v >= -10; }); });
    filter(list.get(), QStringLiteral("REMITENTESNombre"), 6, QStringLiteral("peña"), [&] {
        return count(counterparties, [](const QString &v) { return v.contains(QStringLiteral("peña"), Qt::CaseInsensitive); });
    });
    filter(list.get(), QStringLiteral("Fecha"), 3, QStringLiteral("01/01/2020"),
           [&] { return count(dates, [](const QString &v) { return v >= QLatin1String("2020-01-01"); }); });

    const auto caseless = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    sort(list.get(), QStringLiteral("Fecha"), [&] { sortIndexes(dates, std::less<QString>(), false); });
    sort(list.get(), QStringLiteral("Importe"), [&] { sortIndexes(amounts, std::less<double>(), false); });
    sort(list.get(), QStringLiteral("CONCEPTOSDetalle"), [&] { sortIndexes(details, caseless, false); });

    QTemporaryDir folder;
    for (const auto format : {GridExportWriter::Format::Html, GridExportWriter::Format::Sylk,
                              GridExportWriter::Format::Text, GridExportWriter::Format::Xml})
        exportTo(list.get(), format, folder.path());
    return 0;
}
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DataModuleWidgets::Register();
    QStringList rest;
    const BenchOptions options = BenchOptions::parse(app.arguments(), {10000, 100000, 1000000}, 5, &rest);
    Runs = options.runs;
    if (rest.size() >= 2 && rest.at(0) == QLatin1String("--one"))
        return measure(BenchOptions::count(rest.at(1)));

    out << "list window tools, median of " << options.runs
        << " runs (the machine is shared: medians), from the trigger to the painted grid" << Qt::endl;
    out << "floors: search, a bare sqlite3 scan of its statement; filter and sort, the same test or sort over the same"
        << " keys in plain vectors; export, stdio writing the same bytes" << Qt::endl;
    for (const int rows : options.rows) {
        const ChildProcess::Result result = ChildProcess::run(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--one"), QString::number(rows), QStringLiteral("--runs"), QString::number(options.runs)});
        out << result.output;
        if (result.exitCode != 0) {
            out << result.errors << Qt::endl;
            return 1;
        }
    }
    return 0;
}
