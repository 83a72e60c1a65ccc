// Times the journal report over 20,000 entries: its SQL alone (every statement the template runs, each row
// stepped and each column read), the template's parse and render, and the time until the viewer has
// loaded and painted the page. Run offscreen: QT_QPA_PLATFORM=offscreen build/bin/bench_report
#include "TClientDataSet.h"
#include "TFDConnection.h"
#include "TField.h"
#include "THtFireDacAdapter.h"
#include "THtPanel.h"
#include "THtReportDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int Entries = 20000;
constexpr int Runs = 7;
const QString Money = QStringLiteral("#,##0.00 €;;\"\"");

// Builds the three tables the template reads: one CONFIGURACION row, two CUENTAS rows and Entries
// DIARIO rows, with the columns the insert leaves out left NULL.
void fillCache(TFDConnection &db)
{
    db.ExecSQL(QStringLiteral(
        "CREATE TABLE DIARIO(PartitionKey NVARCHAR(255), RowKey NVARCHAR(255), Timestamp DATETIME, ID_DIARIO NVARCHAR(255),"
        " Fecha DATETIME, ID_CUENTAS NVARCHAR(255), ID_REMITENTES NVARCHAR(255), REMITENTESNombre NVARCHAR(255),"
        " ID_CONCEPTOS NVARCHAR(255), ID_CONCEPTOS_BASE NVARCHAR(255), CONCEPTOSConcepto NVARCHAR(255),"
        " CONCEPTOSDetalle NVARCHAR(255), Importe FLOAT, Punteado BIT, PRIMARY KEY(RowKey));"
        "CREATE TABLE CUENTAS(PartitionKey NVARCHAR(255), RowKey NVARCHAR(255), ID_CUENTAS NVARCHAR(255), Descripcion NVARCHAR(255),"
        " PRIMARY KEY(RowKey));"
        "CREATE TABLE CONFIGURACION(PartitionKey NVARCHAR(255), RowKey NVARCHAR(255), Nombre NVARCHAR(255), PRIMARY KEY(RowKey));"
        "INSERT INTO CONFIGURACION VALUES ('u', 'c', 'Cuenta de pruebas');"
        "INSERT INTO CUENTAS VALUES ('u', 'c1', 'C1', 'Cuenta corriente'), ('u', 'c2', 'C2', 'Tarjeta')"));
    // Dates fall inside the current year, which is the range main puts into Desde and Hasta, so
    // every row passes the date condition.
    const int year = QDate::currentDate().year();
    db.StartTransaction();
    SqlStatement insert = db.Prepare(QStringLiteral(
        "INSERT INTO DIARIO(PartitionKey, RowKey, ID_DIARIO, Fecha, ID_CUENTAS, ID_REMITENTES, REMITENTESNombre,"
        " CONCEPTOSConcepto, Importe, Punteado) VALUES ('u', ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < Entries; ++i) {
        insert.reset();
        // RowKey is the primary key, so each row needs its own, k0 to k19999.
        insert.bind(1, QStringLiteral("k%1").arg(i));
        // Padding to six digits turns 42 into "000042", so text order matches numeric order where
        // ID_DIARIO breaks ties in ORDER BY Fecha, ID_DIARIO.
        insert.bind(2, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        // Cycles through 365 days from 1 January: i = 400 gives 400 % 365 = 35, which is 5
        // February.
        insert.bind(3, QDate(year, 1, 1).addDays(i % 365));
        // Rows whose index is a multiple of 3 (0, 3, 6 and so on) go to C2, and the rest go to C1.
        insert.bind(4, i % 3 ? QStringLiteral("C1") : QStringLiteral("C2"));
        insert.bind(5, QStringLiteral("R%1").arg(i % 90));
        insert.bind(6, QStringLiteral("Comercio número %1").arg(i % 90));
        insert.bind(7, QStringLiteral("Concepto %1").arg(i % 40));
        // Every 25th row, from row 0, is an income of 1850. The others are expenses: i = 7 gives
        // -7.35 and i = 499 gives -499.35.
        insert.bind(8, i % 25 == 0 ? 1850.0 : -((i % 500) + 0.35));
        insert.bind(9, i % 2 == 0);
        insert.step();
    }
    db.Commit();
}

QString readTemplate()
{
    // FONDALIA_SEED_DIR is a string-literal macro joined to the path at compile time. A missing
    // template stops the program through qFatal.
    QFile file(QStringLiteral(FONDALIA_SEED_DIR "/informes/30.html"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("No se puede leer la plantilla 30.html");
    return QString::fromUtf8(file.readAll());
}

// The statements 30.html runs, with the same parameters, each row stepped and each column read.
void runSqlAlone(TFDConnection &db, const TClientDataSet &params)
{
    // Both DIARIO queries share this tail. date(:Hasta, '+1 day') with < keeps the whole last day,
    // and a NULL or empty Remitente or a NULL or false Punteados switches its filter off.
    const QString condition = QStringLiteral(
        " FROM DIARIO WHERE Fecha >= :Desde AND Fecha < date(:Hasta, '+1 day')"
        " AND (COALESCE(:Remitente, '') = '' OR ID_REMITENTES = :Remitente) AND (COALESCE(:Punteados, 0) = 0 OR Punteado = 1)");
    const QStringList statements = {
        QStringLiteral("SELECT Nombre FROM CONFIGURACION"),
        QStringLiteral("SELECT COUNT(*) AS Apuntes, TOTAL(CASE WHEN Importe > 0 THEN Importe END) AS Ingresos,"
                       " TOTAL(CASE WHEN Importe < 0 THEN Importe END) AS Gastos, TOTAL(Importe) AS Saldo")
            + condition,
        QStringLiteral("SELECT strftime('%Y-%m', Fecha) AS Mes, Fecha, CONCEPTOSConcepto, REMITENTESNombre, Importe,"
                       " (SELECT Descripcion FROM CUENTAS WHERE CUENTAS.ID_CUENTAS = DIARIO.ID_CUENTAS) AS Cuenta")
            + condition + QStringLiteral(" ORDER BY Fecha, ID_DIARIO")};
    // The lock lasts to the end of the function, covering all three statements.
    const auto lock = db.lock();
    for (const QString &sql : statements) {
        SqlStatement statement = db.Prepare(sql);
        // Parameters count from 1, and each name carries its leading colon, which mid(1) strips so
        // that :Desde reads the field Desde of params.
        for (int i = 1; i <= statement.parameterCount(); ++i)
            statement.bind(i, params.FieldByName(statement.parameterName(i).mid(1))->Value());
        // Reading every column of every row puts the cost of fetching values into the time, not
        // only the stepping.
        while (statement.step()) {
            for (int c = 0; c < statement.columnCount(); ++c)
                statement.column(c);
        }
    }
}

// Takes a copy and sorts it. For Runs = 7 it returns index 3, the true middle; for an even count
// it would return the upper of the two middle values. It needs at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Body>
std::vector<double> timeRuns(Body body)
{
    std::vector<double> ms;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        body();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return ms;
}
}

int main(int argc, char *argv[])
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Set as the default before any document is built or rendered.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));

    TFDConnection db;
    fillCache(db);
    TClientDataSet params;
    params.setObjectName(QStringLiteral("ClientDataSetParams"));
    for (const char *name : {"Desde", "Hasta"})
        params.AddFieldDef(QString::fromLatin1(name), TFieldType::ftDate);
    // Remitente is left unassigned below, a case the COALESCE in the condition is written to treat
    // as no sender filter.
    params.AddFieldDef(QStringLiteral("Remitente"), TFieldType::ftString, 255);
    params.AddFieldDef(QStringLiteral("RemitenteLABEL"), TFieldType::ftString, 255);
    params.AddFieldDef(QStringLiteral("Punteados"), TFieldType::ftBoolean);
    params.CreateDataSet();
    params.Append();
    const int year = QDate::currentDate().year();
    params.FieldByName(QStringLiteral("Desde"))->setAsDateTime(QDateTime(QDate(year, 1, 1), QTime(0, 0)));
    params.FieldByName(QStringLiteral("Hasta"))->setAsDateTime(QDateTime(QDate(year, 12, 31), QTime(0, 0)));
    // False leaves the Punteado filter off, so all 20,000 rows match.
    params.FieldByName(QStringLiteral("Punteados"))->setAsBoolean(false);
    params.Post();

    THtFireDacAdapter adapter(&db);
    const QString text = readTemplate();
    QString html;
    // Writes its output into html, which the viewer loop and the page-size line read after the
    // last call.
    const auto render = [&] {
        // A new document each time, as a report window opening.
        THtReportDocument document;
        document.setAdapter(&adapter);
        document.SetDisplayFormat(QStringLiteral("qMoney"), Money);
        document.SetDisplayFormat(QStringLiteral("qMoneyTotal"), Money);
        document.RegisterScriptObject(QStringLiteral("ClientDataSetParams"), &params);
        document.Parse(text);
        html = document.Render();
    };
    // Untimed first render, so one-time start-up costs stay out of the medians.
    render();   // warm-up
    const std::vector<double> sql = timeRuns([&] { runSqlAlone(db, params); });
    const std::vector<double> rendered = timeRuns(render);

    THtPanel viewer;
    viewer.resize(1280, 900);
    viewer.show();
    std::vector<double> painted;
    std::vector<double> loaded;
    // Each run also times a fresh render, so "until loaded" and "until painted" include the parse
    // and render time.
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        render();
        viewer.setHTML(html);
        QEventLoop wait;
        QObject::connect(&viewer, &THtPanel::Loaded, &wait, &QEventLoop::quit);
        wait.exec();
        loaded.push_back(timer.nsecsElapsed() / 1e6);
        // Painted: the page's first frame has reached the widget.
        const QImage frame = viewer.grab().toImage();
        // Read after the grab, so "painted" includes this run's load time.
        painted.push_back(timer.nsecsElapsed() / 1e6);
        if (frame.isNull())
            qFatal("The viewer painted nothing");
    }

    std::printf("journal report over %d entries, %d runs (median / best, ms)\n", Entries, Runs);
    std::printf("  SQL alone            %8.1f %8.1f\n", median(sql), *std::min_element(sql.begin(), sql.end()));
    // The ratio divides the median render time by the median SQL time, so 3.00 means rendering
    // takes three times as long as its queries alone.
    std::printf("  parse and render     %8.1f %8.1f   ratio %.2f (median)\n", median(rendered),
                *std::min_element(rendered.begin(), rendered.end()), median(rendered) / median(sql));
    std::printf("  until loaded         %8.1f %8.1f\n", median(loaded), *std::min_element(loaded.begin(), loaded.end()));
    std::printf("  until painted        %8.1f %8.1f\n", median(painted), *std::min_element(painted.begin(), painted.end()));
    std::printf("  page size            %8.1f MB of HTML text\n", html.toUtf8().size() / 1e6);
    return 0;
}
