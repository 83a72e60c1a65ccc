#include "THtPanel.h"

#include "BrowserEngine.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineSettings>

THtPanel::THtPanel(QWidget *parent) : QWebEngineView(parent)
{
    // Before anything starts the engine.
    BrowserEngine::EnsureCanStart();
    page()->setBackgroundColor(Qt::white);
    QWebEngineSettings *options = settings();
    // Report pages come from templates kept in the cloud: their scripts do not run.
    options->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    options->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    options->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    options->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_loaded = true;
        emit Loaded(ok);
    });
}

THtPanel::~THtPanel() = default;

void THtPanel::setHTML(const QString &html)
{
    m_html = html;
    m_loaded = false;
    if (!m_folder)
        m_folder = std::make_unique<QTemporaryDir>();
    // A new name for each page, so that nothing cached is shown; the previous file is not needed.
    QFile::remove(m_folder->filePath(QStringLiteral("page%1.html").arg(m_pages)));
    const QString fileName = m_folder->filePath(QStringLiteral("page%1.html").arg(++m_pages));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QWebEngineView::setHtml(html);
        return;
    }
    file.write(html.toUtf8());
    file.close();
    load(QUrl::fromLocalFile(fileName));
}

bool THtPanel::Print(QPrinter *printer)
{
    if (!m_loaded) {
        QEventLoop loading;
        connect(this, &THtPanel::Loaded, &loading, &QEventLoop::quit);
        loading.exec();
    }
    bool printed = false;
    QEventLoop printing;
    QMetaObject::Connection finished;
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        // A PDF file gets the engine's own PDF, whose text stays text.
        finished = connect(page(), &QWebEnginePage::pdfPrintingFinished, &printing, [&](const QString &, bool ok) {
            printed = ok;
            printing.quit();
        });
        page()->printToPdf(printer->outputFileName(), printer->pageLayout(), printer->pageRanges());
    } else {
        finished = connect(this, &QWebEngineView::printFinished, &printing, [&](bool ok) {
            printed = ok;
            printing.quit();
        });
        print(printer);
    }
    printing.exec();
    disconnect(finished);
    return printed;
}
