// The list window's tools over 100,000 journal rows, each timed from its trigger (the search's 750 ms
// wait aside) to the painted grid: free-text search, filter by one field, title sort; each next to the
// plain SQLite scan of the same rows as the floor. Then the export of the rows to each format next to
// writing the same bytes with plain stdio.
#include "DataModuleWidgets.h"
#include "JournalBench.h"
#include "UnitQDBFormListDiario.h"
#include "TButton.h"
#include "TFDConnection.h"
#include "TFDParam.h"
#include "TSpeedButton.h"
#include "TwwEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <limits>

using namespace JournalBench;

namespace {
QTextStream out(stdout);
constexpr int Runs = 3;

// Best of the runs, in milliseconds.
double best(const std::function<void()> &prepare, const std::function<void()> &work)
{
    double fastest = std::numeric_limits<double>::max();
    for (int run = 0; run < Runs; ++run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

void paint(TQDBFormList *list)
{
    QApplication::processEvents();
    list->wwDataGrid->viewport()->repaint();
    list->wwDataGrid->horizontalHeader()->viewport()->repaint();
}

QString ms(double value)
{
    return QString::number(value, 'f', 1).rightJustified(8);
}

void line(const QString &what, double tool, double floor, int rows)
{
    out << what.leftJustified(46) << ms(tool) << " ms" << ms(floor) << " ms  " << QString::number(rows).rightJustified(7)
        << Qt::endl;
}

void search(TQDBFormListDiario *list, TFDConnection *connection, const QString &text)
{
    const auto prepare = [&] {
        list->ActionRefrescar->trigger();
        list->wwSearchBox->setText(text);
        paint(list);
    };
    const double tool = best(prepare, [&] {
        list->TimerDelaySearchTimer(list->TimerDelaySearch);
        paint(list);
    });
    const int rows = list->QueryMaster->RecordCount();
    // The floor runs the statement the search built, with the same bound pattern.
    const QString sql = list->QueryMaster->SQL();
    const QString pattern = list->QueryMaster->FindParam(QStringLiteral("sTexto"))->AsString();
    const double floor = best([] {}, [&] { readAll(connection, QString(sql).replace(QLatin1String(":sTexto"), QLatin1String("?1")), {pattern}); });
    line(QStringLiteral("search \"%1\"").arg(text), tool, floor, rows);
    list->ActionRefrescar->trigger();
}

void filter(TQDBFormListDiario *list, TFDConnection *connection, const QString &field, int op, const QString &value,
            const QString &floorSql, const QStringList &floorTexts)
{
    list->PanelFiltrar->hide();
    list->SpeedButtonFiltrarClick(list->SpeedButtonFiltrar);
    list->ComboBoxField->setCurrentIndex(list->ComboBoxField->findText(field));
    list->ComboBoxFilterSymbolText->setCurrentIndex(op);
    list->EditValue->setText(value);
    const double tool = best([&] { list->ButtonFilterCancelClick(list->ButtonFilterCancel); paint(list); },
                             [&] {
                                 list->ButtonFilterOkClick(list->ButtonFilterOk);
                                 paint(list);
                             });
    const int rows = list->QueryMaster->RecordCount();
    const QString text = list->QueryMaster->Filter();
    list->ButtonFilterCancelClick(list->ButtonFilterCancel);
    const double floor = best([] {}, [&] { readAll(connection, floorSql, floorTexts); });
    line(QStringLiteral("filter %1").arg(text), tool, floor, rows);
}

void sort(TQDBFormListDiario *list, TFDConnection *connection, const QString &field)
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
    const double tool = best(aim, [&] {
        list->wwDataGridMouseUp(grid, Qt::LeftButton, point);
        paint(list);
    });
    const double floor = best([] {}, [&] { readAll(connection, QStringLiteral("SELECT * FROM Diario ORDER BY ") + field); });
    line(QStringLiteral("title sort by %1 (%2)").arg(field, list->QueryMaster->IndexFieldNames()), tool, floor,
         list->QueryMaster->RecordCount());
}

void exportTo(TQDBFormListDiario *list, GridExportWriter::Format format, const QString &folder)
{
    const QString path = folder + QStringLiteral("/exp.") + GridExportWriter::extension(format);
    const double tool = best([] {}, [&] { list->wwDataGrid->ExportToFile(format, path); });
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QByteArray copy = (folder + QStringLiteral("/stdio.bin")).toLocal8Bit();
    const double floor = best([] {}, [&] {
        FILE *stream = std::fopen(copy.constData(), "wb");
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        std::fclose(stream);
    });
    out << QStringLiteral("export %1").arg(GridExportWriter::extension(format)).leftJustified(46) << ms(tool) << " ms"
        << ms(floor) << " ms  " << QString::number(bytes.size() / 1e6, 'f', 1).rightJustified(6) << " MB" << Qt::endl;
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
    TFDConnection *connection = (*module)->FDConnectionLocal;
    std::unique_ptr<TQDBFormListDiario> list(TForm::Create<TQDBFormListDiario>(nullptr));
    list->resize(1200, 700);
    list->show();
    paint(list.get());

    out << "best of " << Runs << ", " << list->QueryMaster->RecordCount() << " journal rows, from the trigger to the painted grid"
        << Qt::endl;
    out << QStringLiteral("tool").leftJustified(46) << "     tool" << "        floor" << "      rows" << Qt::endl;
    search(list.get(), connection, QStringLiteral("Peña"));
    search(list.get(), connection, QStringLiteral("0000054321"));
    search(list.get(), connection, QStringLiteral("50%"));
    filter(list.get(), connection, QStringLiteral("Importe"), 3, QStringLiteral("-10"),
           QStringLiteral("SELECT * FROM Diario WHERE Importe >= -10"), {});
    filter(list.get(), connection, QStringLiteral("REMITENTESNombre"), 6, QStringLiteral("peña"),
           QStringLiteral("SELECT * FROM Diario WHERE REMITENTESNombre LIKE ?1"), {QStringLiteral("%peña%")});
    filter(list.get(), connection, QStringLiteral("Fecha"), 3, QStringLiteral("01/01/2020"),
           QStringLiteral("SELECT * FROM Diario WHERE Fecha >= '2020-01-01'"), {});
    sort(list.get(), connection, QStringLiteral("Fecha"));
    sort(list.get(), connection, QStringLiteral("Importe"));
    sort(list.get(), connection, QStringLiteral("CONCEPTOSDetalle"));
    out << "floor of a sort: the same rows read in that ORDER BY with the sqlite3 C API" << Qt::endl;

    out << QStringLiteral("export of every row").leftJustified(46) << "     grid" << "        stdio" << "      size"
        << Qt::endl;
    QTemporaryDir folder;
    for (const auto format : {GridExportWriter::Format::Html, GridExportWriter::Format::Sylk,
                              GridExportWriter::Format::Text, GridExportWriter::Format::Xml})
        exportTo(list.get(), format, folder.path());
    return 0;
}
