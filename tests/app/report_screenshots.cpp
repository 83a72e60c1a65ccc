// Captures the report parameter window and the three reports for docs/screenshots: signs in as the
// template account on the local store, adds a demonstration journal to the local cache and shows the real
// windows. Run by scripts/screenshot-reports.sh under a virtual X display.
#include "CloudTestEnvironment.h"
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "FondaliaWindows.h"
#include "JournalFixture.h"
#include "TFDConnection.h"
#include "TFormRegistry.h"
#include "THtPanel.h"
#include "UnitFormInforme.h"
#include "UnitFormPreview.h"

#include <memory>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {
// Demonstration entries with positive and negative amounts, so that the reports show both.
const QList<JournalEntry> Journal = {
    {1, 2, "Nómina", "Talleres del Norte S.L.", 2150.00}, {1, 5, "Alquiler", "Inmobiliaria Sol", -780.00},
    {1, 9, "Supermercado", "Mercado Central", -96.40},    {1, 14, "Luz", "Eléctrica del Sur", -58.12},
    {1, 21, "Gasolina", "Estación La Ronda", -62.30},     {1, 27, "Supermercado", "Mercado Central", -81.75},
    {2, 2, "Nómina", "Talleres del Norte S.L.", 2150.00}, {2, 5, "Alquiler", "Inmobiliaria Sol", -780.00},
    {2, 11, "Restaurante", "Casa Lola", -48.90},          {2, 15, "Agua", "Aguas Municipales", -31.45},
    {2, 18, "Supermercado", "Mercado Central", -104.20},  {2, 24, "Farmacia", "Farmacia O'Neill", -17.60},
    {3, 2, "Nómina", "Talleres del Norte S.L.", 2150.00}, {3, 5, "Alquiler", "Inmobiliaria Sol", -780.00},
    {3, 8, "Seguro del coche", "Mutua Vial", -412.00},    {3, 14, "Luz", "Eléctrica del Sur", -66.03},
    {3, 20, "Supermercado", "Mercado Central", -92.15},   {3, 28, "Venta de bicicleta", "Particular", 180.00},
    {4, 2, "Nómina", "Talleres del Norte S.L.", 2150.00}, {4, 5, "Alquiler", "Inmobiliaria Sol", -780.00},
    {4, 12, "Gasolina", "Estación La Ronda", -58.80},     {4, 19, "Supermercado", "Mercado Central", -88.30},
    {4, 25, "Restaurante", "Casa Lola", -63.50},          {5, 2, "Nómina", "Talleres del Norte S.L.", 2150.00},
    {5, 5, "Alquiler", "Inmobiliaria Sol", -780.00},      {5, 14, "Luz", "Eléctrica del Sur", -49.77},
    {5, 17, "Supermercado", "Mercado Central", -110.05},  {5, 30, "Regalo", "Librería Alba", -35.00},
};

// Spins the event loop for ms milliseconds, in slices of at most 20 ms, so layouts, paints and
// loads can finish before a capture.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Grabs the window's frame rectangle from the screen, so the title bar and borders are included;
// returns whether the image file was saved.
bool capture(QWidget *window, const QString &fileName)
{
    window->raise();
    window->activateWindow();
    // One and a half seconds lets the window come to the front and repaint before the grab.
    settle(1500);
    const QRect frame = window->frameGeometry();
    const QPixmap shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    QTextStream(stdout) << "Screenshot: " << fileName << Qt::endl;
    return shot.save(fileName);
}
}

int main(int argc, char *argv[])
{
    // Set before the QApplication is constructed, as Qt requires for this attribute.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    DataModuleWidgets::Register();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // The first argument is the output folder; by default it is docs/screenshots relative to the
    // working directory.
    const QString out = app.arguments().value(1, QStringLiteral("docs/screenshots"));
    QDir().mkpath(out);
    TFormRegistry::RegisterClass<TQFormInforme>();
    TFormRegistry::RegisterClass<TFormPreview>();
    ApplicationWindows::Install(std::make_unique<FondaliaWindows>());

    CloudTestEnvironment::ensureTemplate();
    // The local cache lives in a temporary folder that is removed when data goes out of scope.
    QTemporaryDir data;
    DataModuleFixture module(data.path());
    if (!module.signIn(QStringLiteral("tulp"), QStringLiteral("tulp"))) {
        std::fprintf(stderr, "The template account could not sign in\n");
        return 1;
    }
    // The demonstration journal goes into the local cache under the template user.
    JournalFixture::add(module->FDConnectionLocal, QStringLiteral("tulp"), Journal);

    // Each report is identified by the number passed to BuildForm, a window caption and an output
    // file name.
    const struct {
        const char *number;
        const char *caption;
        const char *file;
    } reports[] = {{"30", "Informe del diario", "informe-del-diario.png"},
                   {"10", "Gráfico del diario", "grafico-del-diario.png"},
                   {"20", "Gráfico del diario detallado", "grafico-del-diario-detallado.png"}};
    bool saved = true;
    for (const auto &report : reports) {
        auto *parameters = new TQFormInforme;
        parameters->setWindowTitle(QString::fromUtf8(report.caption));
        parameters->BuildForm(QString::fromLatin1(report.number), QString());
        parameters->show();
        // Only report 30 also has its parameter window captured. capture is called before && so
        // every capture runs even after a failure, and saved stays false once any fails.
        if (QLatin1String(report.number) == QLatin1String("30"))
            saved = capture(parameters, out + QStringLiteral("/parametros-del-informe.png")) && saved;
        parameters->ButtonOk->click();
        TFormPreview *preview = nullptr;
        // Scans the top-level widgets for the preview that OK opened; if several are visible, the
        // last one found wins.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<TFormPreview *>(widget); candidate && candidate->isVisible())
                preview = candidate;
        }
        // No visible preview means the report did not open, which ends the run with status 1.
        if (!preview) {
            std::fprintf(stderr, "Report %s did not open\n", report.number);
            return 1;
        }
        preview->showNormal();
        preview->setGeometry(preview->screen()->availableGeometry().adjusted(0, 0, 0, 0));
        QElapsedTimer waited;
        waited.start();
        // Waits up to 30 seconds for the report panel to load; after a timeout the capture still
        // happens.
        while (!preview->HtPanelReport->isLoaded() && waited.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        saved = capture(preview, out + QLatin1Char('/') + QString::fromLatin1(report.file)) && saved;
        preview->close();
        parameters->close();
        // A short pause lets the closed windows go before the next report.
        settle(200);
    }
    return saved ? 0 : 1;
}
