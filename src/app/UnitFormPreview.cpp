/*
 * Shows a rendered HTML report and lets the user print, export, mail and edit its template and its
 * models. qFRPreview finds the report's INFORMES row by file name, loads its template into
 * MemoCode and registers the caller's datasets with a THtReportDocument. RebuildReport then parses
 * the editor text and renders it, or an error page, into HtPanelReport. The models panel lists
 * rows named "<report>.<model>.html" and loads a picked one through a 250 ms single-shot timer.
 * Saves reach the cloud through writeModel before the local row is posted, and m_storedTemplate
 * keeps the last saved text for closeEvent.
 */
#include "UnitFormPreview.h"

#include "CloudNames.h"
#include "CloudValueConverter.h"
#include "ComponentName.h"
#include "LikePattern.h"
#include "ScriptRunMonitor.h"
#include "StoreLimits.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TFDTable.h"
#include "TField.h"
#include "THtFireDacAdapter.h"
#include "THtPanel.h"
#include "THtReportDocument.h"
#include "THtReportError.h"
#include "THtValueText.h"
#include "TImageList.h"
#include "TRibbonButton.h"
#include "TMessageBox.h"
#include "TRibbonPage.h"
#include "UnitDataModuleMain.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Copies are made only under language items whose text this string contains.
const QString Spanish = QStringLiteral("Español");

QIcon previewIcon(int index)
{
    return DataModuleMain->cxImageListPreview32x32->icon(index);
}

QIcon buttonIcon(int index)
{
    return DataModuleMain->cxImageListButtons16x16->icon(index);
}
}

TFormPreview::TFormPreview(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormPreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vista previa"));
    resize(900, 650);
    setStyleSheet(TRibbonPage::StyleSheet());

    buildRibbon();
    buildBody();

    TimerClick = named(new QTimer(this), "TimerClick");
    TimerClick->setInterval(250);
    // Single-shot: a pick starts it once, and picks within the 250 ms do not restart it.
    TimerClick->setSingleShot(true);
    connect(TimerClick, &QTimer::timeout, this, &TFormPreview::TimerClickTimer);

    PopupMenuExport = named(new QMenu(this), "PopupMenuExport");
    // The export menu's one entry; it exports the page the same way the button does.
    MenuItemPDF = named(PopupMenuExport->addAction(QStringLiteral("HTML")), "MenuItemPDF");
    MenuItemPDF->setProperty("Tag", 1);
    connect(MenuItemPDF, &QAction::triggered, this, &TFormPreview::MenuItemPDFClick);

    SaveDialog = named(new QFileDialog(this, QStringLiteral("Guardar como...")), "SaveDialog");
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
    // The page is HTML: a name typed without an extension gets ".html".
    SaveDialog->setDefaultSuffix(QStringLiteral("html"));
    SaveDialogInforme = named(new QFileDialog(this), "SaveDialogInforme");
    SaveDialogInforme->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialogInforme->setOption(QFileDialog::DontUseNativeDialog);

    // Creation: the look, the settings row, the report engine's adapter and the data folder.
    DataModuleMain->SetMainConfig(this);
    pDSConfig = DataModuleMain->Configuracion;
    m_adapter = new THtFireDacAdapter(DataModuleMain->FDConnectionLocal, this);
    sPath = DataModuleMain->sPath;
    // With the models panel hidden and nothing loaded, this starts the four model actions
    // disabled.
    ActionEditarUpdate();
}

TFormPreview::~TFormPreview()
{
    // R is created with no parent in qFRPreview and deleted only here.
    delete R;
}

QAction *TFormPreview::addAction(const char *name, const QString &text, const QIcon &icon)
{
    auto *action = named(new QAction(icon, text, this), name);
    // Connected before any specific handler, so every ribbon action shows the data module's mask
    // first, since Qt calls slots in connection order.
    connect(action, &QAction::triggered, this, &TFormPreview::ActionListExecute);
    // Added to the window so shortcuts such as Escape on ActionSalir work.
    QWidget::addAction(action);
    ActionList << action;
    return action;
}

void TFormPreview::buildRibbon()
{
    ActionImprimir = addAction("ActionImprimir", QStringLiteral("Imprimir"), previewIcon(0));
    ActionGuardaryAbrir = addAction("ActionGuardaryAbrir", QStringLiteral("Opciones"), previewIcon(1));
    ActionEnviar = addAction("ActionEnviar", QStringLiteral("Enviar"), previewIcon(3));
    ActionSalir = addAction("ActionSalir", QStringLiteral("Cerrar"), previewIcon(7));
    ActionSalir->setShortcut(Qt::Key_Escape);
    ActionInformes = addAction("ActionInformes", QStringLiteral("Informes"), previewIcon(4));
    ActionInformes->setCheckable(true);
    ActionPredeterminar = addAction("ActionPredeterminar", QStringLiteral("Predeterminar"), previewIcon(6));
    ActionEditar = addAction("ActionEditar", QStringLiteral("Diseñar"), previewIcon(5));
    ActionCopiarInforme = addAction("ActionCopiarInforme", QStringLiteral("Copiar informe"), previewIcon(8));
    ActionEliminarInforme = addAction("ActionEliminarInforme", QStringLiteral("Eliminar"), previewIcon(9));
    ActionExportar = addAction("ActionExportar", QStringLiteral("Exportar"), previewIcon(2));
    connect(ActionImprimir, &QAction::triggered, this, &TFormPreview::ActionImprimirExecute);
    connect(ActionGuardaryAbrir, &QAction::triggered, this, &TFormPreview::ActionGuardaryAbrirExecute);
    connect(ActionEnviar, &QAction::triggered, this, &TFormPreview::ActionEnviarExecute);
    connect(ActionSalir, &QAction::triggered, this, &TFormPreview::ActionSalirExecute);
    connect(ActionInformes, &QAction::triggered, this, &TFormPreview::ActionInformesExecute);
    connect(ActionPredeterminar, &QAction::triggered, this, &TFormPreview::ActionPredeterminarExecute);
    connect(ActionEditar, &QAction::triggered, this, &TFormPreview::ActionEditarExecute);
    connect(ActionCopiarInforme, &QAction::triggered, this, &TFormPreview::ActionCopiarInformeExecute);
    connect(ActionEliminarInforme, &QAction::triggered, this, &TFormPreview::ActionEliminarInformeExecute);
    connect(ActionExportar, &QAction::triggered, this, [this] { ActionExportarExecute(ActionExportar); });

    // Editor actions are neither added to the window nor routed through ActionListExecute, unlike
    // addAction's.
    const auto editorAction = [this](const char *name, const QString &text, const QIcon &icon, void (TFormPreview::*handler)()) {
        auto *action = named(new QAction(icon, text, this), name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    ActionEjecutar = editorAction("ActionEjecutar", QStringLiteral("Ejecutar"), DataModuleMain->cxImageListButtons32x32->icon(8),
                                  &TFormPreview::SpeedButtonEjecutarClick);
    ActionGuardar = editorAction("ActionGuardar", QStringLiteral("Guardar"), previewIcon(1), &TFormPreview::SpeedButtonSaveClick);
    ActionSQL = editorAction("ActionSQL", QStringLiteral("SQL"), DataModuleMain->cxImageListButtons32x32->icon(2),
                             &TFormPreview::SpeedButtonSQLClick);
    ActionCerrarEditor = editorAction("ActionCerrarEditor", QStringLiteral("Cerrar"), previewIcon(7), &TFormPreview::SpeedButton9Click);

    TabControlRibbon = named(new QTabWidget(this), "TabControlRibbon");
    TabControlRibbon->setProperty("StyleLookup", QStringLiteral("TabControlRibbon"));
    TabControlRibbon->setDocumentMode(true);
    TabControlRibbon->setAttribute(Qt::WA_StyledBackground);
    TabItemPreview = named(new TRibbonPage(TabControlRibbon), "TabItemPreview");
    TabItemEditor = named(new TRibbonPage(TabControlRibbon), "TabItemEditor");

    // "Exportar" acts on mouse release: its lower half offers the menu, its upper half exports at once.
    auto *exportLook = new QAction(previewIcon(2), QStringLiteral("Exportar"), this);
    SpeedButtonExportar = new TRibbonButton(exportLook, TabItemPreview);
    SpeedButtonExportar->setObjectName(QStringLiteral("SpeedButtonExportar"));
    SpeedButtonExportar->setDropDownArrow(true);
    SpeedButtonExportar->installEventFilter(this);

    QHBoxLayout *printing = TabItemPreview->addGroup(QStringLiteral("Imprimir"));
    printing->addWidget(new TRibbonButton(ActionImprimir, TabItemPreview));
    printing->addWidget(new TRibbonButton(ActionGuardaryAbrir, TabItemPreview));
    printing->addWidget(SpeedButtonExportar);
    printing->addWidget(new TRibbonButton(ActionEnviar, TabItemPreview));
    QHBoxLayout *reports = TabItemPreview->addGroup(QStringLiteral("Informes"));
    for (QAction *action : {ActionInformes, ActionEditar, ActionPredeterminar, ActionSalir})
        reports->addWidget(new TRibbonButton(action, TabItemPreview));
    QHBoxLayout *editor = TabItemEditor->addGroup(QStringLiteral("Editor"));
    for (const auto &[action, name] : {std::pair{ActionEjecutar, "SpeedButtonEjecutar"}, std::pair{ActionGuardar, "SpeedButtonSave"},
                                       std::pair{ActionSQL, "SpeedButtonSQL"}, std::pair{ActionCerrarEditor, "SpeedButton9"}})
        editor->addWidget(named(new TRibbonButton(action, TabItemEditor), name));
    TabControlRibbon->addTab(TabItemPreview, QStringLiteral("Vista preliminar"));
    TabControlRibbon->addTab(TabItemEditor, QStringLiteral("Editor"));
    // The editor tab stays hidden until ActionEditarExecute.
    TabControlRibbon->setTabVisible(1, false);
}

void TFormPreview::buildBody()
{
    LayoutEditor = named(new QWidget(this), "LayoutEditor");
    MemoCode = named(new QPlainTextEdit(LayoutEditor), "MemoCode");
    MemoCode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MemoCode->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *editorColumn = new QVBoxLayout(LayoutEditor);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->addWidget(MemoCode);
    // Hidden until the design view, where it sits above the report in the splitter.
    LayoutEditor->hide();

    auto *body = new QWidget(this);
    HtPanelReport = named(new THtPanel(body), "HtPanelReport");
    PanelModelos = named(new QWidget(body), "PanelModelos");
    PanelModelos->setFixedWidth(240);
    auto *copy = new QToolButton(PanelModelos);
    copy->setDefaultAction(ActionCopiarInforme);
    copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    copy->setIconSize(QSize(16, 16));
    auto *remove = new QToolButton(PanelModelos);
    remove->setDefaultAction(ActionEliminarInforme);
    remove->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    remove->setIconSize(QSize(16, 16));
    auto *bar = new QHBoxLayout;
    bar->addWidget(copy);
    bar->addWidget(remove);
    bar->addStretch(1);
    UniTreeView = named(new QTreeWidget(PanelModelos), "UniTreeView");
    UniTreeView->setHeaderHidden(true);
    // A click on a new item also changes the current item, so both signals fire;
    // UniTreeViewClick's timer check keeps that to one load.
    connect(UniTreeView, &QTreeWidget::itemClicked, this, &TFormPreview::UniTreeViewClick);
    // A model chosen with the keyboard is loaded as one clicked.
    connect(UniTreeView, &QTreeWidget::currentItemChanged, this, &TFormPreview::UniTreeViewClick);
    auto *models = new QVBoxLayout(PanelModelos);
    models->setContentsMargins(4, 4, 4, 4);
    models->addLayout(bar);
    models->addWidget(UniTreeView);
    // Shown through the checkable ActionInformes.
    PanelModelos->hide();
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(HtPanelReport, 1);
    row->addWidget(PanelModelos);

    Splitter = named(new QSplitter(Qt::Vertical, this), "Splitter");
    Splitter->addWidget(LayoutEditor);
    Splitter->addWidget(body);
    Splitter->setStretchFactor(0, 1);
    // Editor and report share the height 1 : 2 when both are shown.
    Splitter->setStretchFactor(1, 2);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(TabControlRibbon);
    column->addWidget(Splitter, 1);
}

void TFormPreview::openQuery(const QString &sql, const QString &parameter, const QVariant &value)
{
    // QueryInforme is prepared anew with each statement and closed before its parameter is set; no
    // parameter is set when none is named.
    DataModuleMain->SetQuery(QueryInforme, sql, this, nullptr, false);
    QueryInforme->Close();
    if (!parameter.isEmpty())
        QueryInforme->SetParam(parameter, value);
    QueryInforme->Open();
}

void TFormPreview::qFRPreview(const QString &sReportFile, bool, const QString &, const QString &, bool, int nQueries,
                              const QList<TDataSet *> &pQueries, bool)
{
    QCoreApplication::processEvents();
    sFile = sReportFile;
    // "Factura.html" gives the filter "Factura", the prefix of its models' names.
    sFilter = QString(sReportFile).remove(QStringLiteral(".html"));
    // Names go into the statement as parameters: a quote in a name is just a character.
    openQuery(QStringLiteral("SELECT * FROM INFORMES WHERE Nombre = :Nombre"), QStringLiteral("Nombre"),
              QFileInfo(sReportFile).fileName());
    // Only the file name is looked up; without a row nothing more happens: no template, no window
    // shown, no report document.
    if (QueryInforme->IsEmpty())
        return;
    // The report's own row key, which ActionPredeterminarExecute writes back to.
    sRowKey = QueryInforme->FieldByName(CloudNames::RowKey)->AsString();
    setStoredTemplate(QueryInforme->FieldByName(QStringLiteral("Informe"))->AsString());
    Tag = 1;
    ShowMaximized(this);

    R = new THtReportDocument;
    // A long run shows "Detener", as a list script's does.
    ScriptRunMonitor::watch(R->Engine());
    R->setAdapter(m_adapter);
    R->SetDisplayFormat(QStringLiteral("qMoney"), DataModuleMain->sMoneyFormat);
    R->SetDisplayFormat(QStringLiteral("qMoneyTotal"), DataModuleMain->sMoneyTotalFormat);
    R->SetDisplayFormat(QStringLiteral("qPercent2d"), DataModuleMain->sPercent2d);
    // Registers no more than the list holds: nQueries 3 with one dataset registers one, under its
    // objectName.
    for (int i = 0; i < qMin(nQueries, int(pQueries.size())); ++i) {
        TDataSet *dataSet = pQueries.at(i);
        R->RegisterScriptObject(dataSet->objectName(), dataSet);
        // The datasets belong to the caller: the window goes with them, once their owner is gone.
        connect(dataSet, &QObject::destroyed, this, [this] {
            m_datasetsGone = true;
            // Queued, so the close runs after the destroyed signal has been handled, not inside
            // it.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        });
    }
    RebuildReport();
}

QString TFormPreview::errorPage(const QString &title, const QString &detail, int line, const QString &sourceLine)
{
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\"><title>Error en el informe</title>"
        "<style>body{font-family:sans-serif;margin:32px;color:#23364d}h1{font-size:20px;color:#b3261e}"
        "pre{background:#f6f8fb;border-left:4px solid #b3261e;padding:8px 12px;white-space:pre-wrap}</style></head><body>");
    // Every inserted text is escaped, so template or error text cannot break the page's markup.
    page += QStringLiteral("<h1>") + THtValueText::escaped(title) + QStringLiteral("</h1>");
    // A line of 0 means no template position is known, and the excerpt is left out.
    if (line > 0) {
        page += QStringLiteral("<p>Línea %1 de la plantilla:</p>").arg(line);
        page += QStringLiteral("<pre>") + THtValueText::escaped(sourceLine) + QStringLiteral("</pre>");
    }
    page += QStringLiteral("<p>") + THtValueText::escaped(detail) + QStringLiteral("</p>");
    page += QStringLiteral("<p>Corrija la plantilla en «Diseñar» y pulse «Ejecutar».</p></body></html>\n");
    return page;
}

void TFormPreview::RebuildReport()
{
    // Once the caller's datasets are destroyed the page is not rendered again, since the engine
    // holds them as script objects.
    if (m_datasetsGone)
        return;
    QString html;
    try {
        // The editor text, not the stored row, is rendered, so unsaved edits show at once.
        R->Parse(MemoCode->toPlainText());
        html = R->Render();
    } catch (const THtReportError &error) {
        // A parse-stage error names the template as faulty; any other stage says the report could
        // not be generated.
        html = errorPage(error.stage() == THtReportError::Parse ? QStringLiteral("La plantilla del informe tiene un error")
                                                                : QStringLiteral("El informe no se pudo generar"),
                         error.message(), error.line(), error.sourceLine());
    } catch (const std::exception &error) {
        html = errorPage(QStringLiteral("El informe no se pudo generar"), QString::fromUtf8(error.what()), 0, QString());
    }
    HtPanelReport->setHTML(html);
}

QPrinter *TFormPreview::Printer()
{
    // Made on first use and kept for the window's life, so what "Opciones" picks in the print
    // dialog is used by later "Imprimir" calls.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void TFormPreview::ActionListExecute()
{
    DataModuleMain->qLoadMask(QString(), true);
}

void TFormPreview::printReport(bool withDialog)
{
    QPrinter *printer = Printer();
    // Without the dialog, PDF output needs a file name and other output a printer name; otherwise
    // the user is pointed to "Opciones".
    if (withDialog) {
        QPrintDialog dialog(printer, this);
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        if (dialog.exec() != QDialog::Accepted)
            return;
    } else if (printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName().isEmpty()
                                                              : printer->printerName().isEmpty()) {
        DataModuleMain->ShowMessage(QStringLiteral("No hay ninguna impresora predeterminada. Use «Opciones» para elegir "
                                                   "una impresora o imprimir en un archivo PDF."));
        return;
    }
    if (!HtPanelReport->Print(printer))
        DataModuleMain->ShowMessage(QStringLiteral("No se pudo imprimir el informe."));
}

void TFormPreview::ActionImprimirExecute()
{
    printReport(false);
}

void TFormPreview::ActionGuardaryAbrirExecute()
{
    printReport(true);
}

bool TFormPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SpeedButtonExportar && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A release outside the button is left alone, so dragging off it cancels the export.
        if (SpeedButtonExportar->rect().contains(mouse->position().toPoint())) {
            SpeedButtonExportarMouseUp(mouse->button(), int(mouse->position().x()), int(mouse->position().y()));
            // The release is swallowed, so the button's own release handling never lifts it; this
            // does.
            SpeedButtonExportar->setDown(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormPreview::SpeedButtonExportarMouseUp(Qt::MouseButton, int, int Y)
{
    // With a height of 66, a release at Y 34 to 65 opens the menu under the button and one at Y 0
    // to 33 exports at once.
    if (Y > SpeedButtonExportar->height() / 2)
        PopupMenuExport->popup(SpeedButtonExportar->mapToGlobal(QPoint(0, SpeedButtonExportar->height())));
    else
        ActionExportar->trigger();
}

void TFormPreview::MenuItemPDFClick()
{
    ActionExportarExecute(MenuItemPDF);
}

void TFormPreview::ActionExportarExecute(QObject *)
{
    exportPage();
}

QString TFormPreview::exportPage()
{
    // Proposes "exp"; the default suffix makes it "exp.html".
    SaveDialog->selectFile(QStringLiteral("exp"));
    SaveDialog->setNameFilter(QStringLiteral("Página web (*.html)"));
    if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty())
        return QString();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(SaveDialog->selectedFiles().constFirst());
    if (!file.open(QIODevice::WriteOnly) || file.write(HtPanelReport->HTML().toUtf8()) < 0 || !file.commit()) {
        DataModuleMain->ShowMessage(QStringLiteral("No se pudo guardar el archivo %1").arg(QDir::toNativeSeparators(file.fileName())));
        return QString();
    }
    // Callers test this path; it is empty on cancel or failure.
    return file.fileName();
}

void TFormPreview::ActionEnviarExecute()
{
    // Only a page saved now is sent: a cancelled dialog sends nothing.
    const QString saved = exportPage();
    if (saved.isEmpty())
        return;
    // Subject and body come from the settings row's EmailAsunto and EmailCuerpo columns; a missing
    // column or an inactive settings dataset gives empty text.
    const auto setting = [this](const QString &column) {
        const TField *field = pDSConfig && pDSConfig->Active() ? pDSConfig->FindField(column) : nullptr;
        return field ? field->AsString() : QString();
    };
    // The recipient is left empty and the saved page's path is passed last.
    DataModuleMain->SendEmail(QString(), setting(QStringLiteral("EmailAsunto")), setting(QStringLiteral("EmailCuerpo")), saved);
}

void TFormPreview::ActionInformesExecute()
{
    const bool shown = ActionInformes->isChecked();
    PanelModelos->setVisible(shown);
    ActionEditarUpdate();
    // Unchecking only hides the panel; the tree is rebuilt each time it is shown.
    if (!shown)
        return;
    // Lets the panel appear before the query runs.
    QCoreApplication::processEvents();
    UniTreeView->setUpdatesEnabled(false);
    {
        // Signals are blocked so clearing and refilling the tree does not fire currentItemChanged
        // and load a model.
        const QSignalBlocker quiet(UniTreeView);
        UniTreeView->clear();
        // The loaded item is forgotten along with the tree, which deletes it.
        m_loadedItem = nullptr;
        DataModuleMain->SetQuery(m_queryModels,
                                 QStringLiteral("SELECT Idioma, Nombre FROM INFORMES WHERE Idioma <> '' AND Nombre LIKE :Familia ESCAPE '\\'"),
                                 this, nullptr, false);
        m_queryModels->Close();
        // The report name goes through LikePattern::literal for the statement's backslash ESCAPE,
        // and ".%" then matches any model: "Factura" matches rows such as "Factura.A4.html".
        m_queryModels->SetParam(QStringLiteral("Familia"), LikePattern::literal(sFilter) + QStringLiteral(".%"));
        m_queryModels->Open();
        // A single language item is made, named after the first row's Idioma or empty when no row
        // matched; every model goes under it.
        auto *language = new QTreeWidgetItem(UniTreeView, {m_queryModels->IsEmpty() ? QString()
                                                                                    : m_queryModels->FieldByName(QStringLiteral("Idioma"))->AsString()});
        language->setIcon(0, buttonIcon(10));
        for (m_queryModels->First(); !m_queryModels->Eof(); m_queryModels->Next()) {
            // "Factura.A4.html" loses ".html" and then "Factura.", leaving "A4".
            const QString name = m_queryModels->FieldByName(QStringLiteral("Nombre"))->AsString()
                                     .remove(QStringLiteral(".html"))
                                     .remove(sFilter + QLatin1Char('.'));
            auto *model = new QTreeWidgetItem(language, {name});
            model->setIcon(0, buttonIcon(0));
        }
        const TField *settingsLanguage = pDSConfig && pDSConfig->Active() ? pDSConfig->FindField(QStringLiteral("Idioma")) : nullptr;
        const QString userLanguage = settingsLanguage ? settingsLanguage->AsString() : QString();
        // The language item matching the settings row's Idioma is expanded.
        for (int i = 0; i < UniTreeView->topLevelItemCount(); ++i) {
            if (UniTreeView->topLevelItem(i)->text(0) == userLanguage)
                UniTreeView->topLevelItem(i)->setExpanded(true);
        }
    }
    UniTreeView->setUpdatesEnabled(true);
    ActionEditarUpdate();
}

void TFormPreview::UniTreeViewClick()
{
    ActionEditarUpdate();
    // A cleared selection only updates the actions.
    if (!UniTreeView->currentItem())
        return;
    DataModuleMain->qLoadMask(QStringLiteral("Cargando"), true);
    // A pick made while the timer runs does not restart it; the timer loads whichever item is
    // current when it fires.
    if (!TimerClick->isActive())
        TimerClick->start();
}

void TFormPreview::TimerClickTimer()
{
    TimerClick->stop();
    QTreeWidgetItem *item = UniTreeView->currentItem();
    // A language item has no parent and loads nothing.
    if (!item || !item->parent())
        return;
    // The row name is rebuilt from the item: "Factura" and "A4" give "Factura.A4.html".
    openQuery(QStringLiteral("SELECT * FROM INFORMES WHERE Nombre = :Nombre"), QStringLiteral("Nombre"),
              sFilter + QLatin1Char('.') + item->text(0) + QStringLiteral(".html"));
    // Without the row, the loaded item and the editor text stay as they were.
    if (QueryInforme->IsEmpty())
        return;
    m_loadedItem = item;
    m_loadedRowKey = QueryInforme->FieldByName(CloudNames::RowKey)->AsString();
    // The model's text replaces the editor's and counts as saved, and the report is rendered from
    // it.
    setStoredTemplate(QueryInforme->FieldByName(QStringLiteral("Informe"))->AsString());
    RebuildReport();
    ActionEditarUpdate();
}

void TFormPreview::ActionEditarUpdate()
{
    const QTreeWidgetItem *selected = UniTreeView->currentItem();
    // The actions work on the model loaded for the selected item.
    const bool enabled = !PanelModelos->isHidden() && selected && selected->parent() && selected == m_loadedItem
                         && DataModuleMain->bEdit;
    // A hidden panel, a language item, an item not yet loaded or a false bEdit disables all four
    // together.
    for (QAction *action : {ActionPredeterminar, ActionEditar, ActionCopiarInforme, ActionEliminarInforme})
        action->setEnabled(enabled);
}

void TFormPreview::ActionEditarExecute()
{
    // The preview tab and the models panel are hidden, which also disables the model actions while
    // editing.
    TabControlRibbon->setTabVisible(0, false);
    TabControlRibbon->setTabVisible(1, true);
    TabControlRibbon->setCurrentWidget(TabItemEditor);
    LayoutEditor->show();
    PanelModelos->hide();
    ActionEditarUpdate();
}

void TFormPreview::SpeedButtonEjecutarClick()
{
    RebuildReport();
}

bool TFormPreview::modelFitsTheStore()
{
    CloudRow row;
    // A one-column row holding just the template is checked against the store's limits before any
    // write.
    row.setColumn(QStringLiteral("Informe"), MemoCode->toPlainText());
    const QString problem = StoreLimits::problem(row);
    if (!problem.isEmpty())
        DataModuleMain->ShowMessage(QStringLiteral("No se ha guardado el modelo: %1 Acórtelo para poder guardarlo.").arg(problem),
                                    TDataModuleMain::mkError);
    // True when StoreLimits reports no problem; otherwise its message has already been shown.
    return problem.isEmpty();
}

CloudWriteResult TFormPreview::writeModel(const QString &operation, bool earlierCopy)
{
    const auto write = [this](const QString &as) {
        // Hands the query's current row and the operation to WriteEntityTold for INFORMES.
        return DataModuleMain->WriteEntityTold(QueryInforme, QStringLiteral("INFORMES"), as);
    };
    CloudWriteResult result = write(operation);
    // Only a retried copy recovers from ChangedElsewhere; other callers get that result as it is.
    if (earlierCopy && result.outcome == CloudWriteResult::ChangedElsewhere) {
        // The earlier copy was written; the cache took it, and the copy made now takes its place.
        const QString rowKey = QueryInforme->FieldByName(CloudNames::RowKey)->AsString();
        DataModuleMain->FDConnectionLocal->ExecSQL(QStringLiteral("DELETE FROM INFORMES WHERE RowKey = ?"), {rowKey});
        // The row takes the cloud's current timestamp, passed through lengthenTimestamp, before
        // being written again as an UPDATE.
        QueryInforme->FieldByName(CloudNames::Timestamp)
            ->setAsString(CloudValueConverter::lengthenTimestamp(result.current->value(CloudNames::Timestamp)));
        result = write(QStringLiteral("UPDATE"));
    }
    if (!result.written())
        DataModuleMain->ShowMessage(result.message(), TDataModuleMain::mkError);
    return result;
}

bool TFormPreview::storeTemplate()
{
    if (!modelFitsTheStore())
        return false;
    // The local row changes once the cloud has taken it; the text stays in the editor either way.
    QueryInforme->Edit();
    QueryInforme->FieldByName(QStringLiteral("Informe"))->setAsString(MemoCode->toPlainText());
    if (!writeModel(QStringLiteral("UPDATE")).written()) {
        // The local row and m_storedTemplate stay unchanged, so closeEvent still sees the editor
        // text as unsaved.
        QueryInforme->Cancel();
        // Another device's version, when it changed the row, is the one a new "Guardar" replaces.
        QueryInforme->Refresh();
        return false;
    }
    QueryInforme->Post();
    // From here closeEvent sees no unsaved changes.
    m_storedTemplate = MemoCode->toPlainText();
    return true;
}

void TFormPreview::setStoredTemplate(const QString &text)
{
    MemoCode->setPlainText(text);
    // Loading counts as saved: the editor and the stored text agree.
    m_storedTemplate = text;
}

bool TFormPreview::standsOnTemplateRow() const
{
    // A row exists when the query is active and not at its end; an empty result is at its end.
    return QueryInforme && QueryInforme->Active() && !QueryInforme->Eof();
}

void TFormPreview::SpeedButtonSaveClick()
{
    // Nothing is saved while the report query stands on no row.
    if (standsOnTemplateRow())
        storeTemplate();
}

void TFormPreview::SpeedButtonSQLClick()
{
    DataModuleMain->qDebugQuery(nullptr);
}

void TFormPreview::SpeedButton9Click()
{
    LayoutEditor->hide();
    TabControlRibbon->setTabVisible(1, false);
    TabControlRibbon->setTabVisible(0, true);
    TabControlRibbon->setCurrentWidget(TabItemPreview);
    // Back to the preview, with the models panel shown again.
    PanelModelos->show();
    ActionEditarUpdate();
}

void TFormPreview::ActionPredeterminarExecute()
{
    // Reopens the report's own row by sRowKey and writes the editor text there, so a loaded model
    // becomes the report's template.
    openQuery(QStringLiteral("SELECT * FROM INFORMES WHERE RowKey = :RowKey"), QStringLiteral("RowKey"), sRowKey);
    if (!QueryInforme->IsEmpty())
        storeTemplate();
}

void TFormPreview::ActionCopiarInformeExecute()
{
    // The size check comes first, so an oversized template is refused before a name is asked for.
    if (!modelFitsTheStore())
        return;
    const QTreeWidgetItem *selected = UniTreeView->currentItem();
    const QString language = selected && selected->parent() ? selected->parent()->text(0) : QString();
    // The dialog opens in sPath/Informes/Modelos/ plus the selected model's language; a selected
    // language item has no parent and gives an empty language.
    SaveDialogInforme->setDirectory(QDir(sPath).filePath(QStringLiteral("Informes/Modelos/") + language));
    SaveDialogInforme->setNameFilter(QStringLiteral("Informes (.html) (%1.*.html)").arg(sFilter));
    SaveDialogInforme->selectFile(QString());
    if (SaveDialogInforme->exec() != QDialog::Accepted || SaveDialogInforme->selectedFiles().isEmpty())
        return;
    QString name = QFileInfo(SaveDialogInforme->selectedFiles().constFirst()).fileName();
    // Typed "A4" becomes "Factura.A4" and then "Factura.A4.html"; a name already holding both
    // parts is kept.
    if (!name.contains(sFilter + QLatin1Char('.')))
        name = sFilter + QLatin1Char('.') + name;
    if (!name.contains(QStringLiteral(".html")))
        name += QStringLiteral(".html");
    // A second row of a name could never be loaded or deleted on its own.
    if (DataModuleMain->FDConnectionLocal->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM INFORMES WHERE Nombre = ?"), {name})
            .toInt()
        > 0) {
        DataModuleMain->ShowMessage(
            QStringLiteral("Ya existe un informe con el nombre «%1». Elija otro nombre para la copia.").arg(name));
        return;
    }

    // A comparison with NULL matches no row in SQL, so this opens an empty query with the table's
    // columns, ready for Append.
    openQuery(QStringLiteral("SELECT * FROM INFORMES WHERE PartitionKey = NULL"));
    for (int i = UniTreeView->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *top = UniTreeView->topLevelItem(i);
        // An empty language text passes too, since every string contains the empty one.
        if (!Spanish.contains(top->text(0)))
            continue;
        const QString copy = name + QLatin1Char('\n') + top->text(0);
        // A copy whose earlier write had an unknown outcome is retried under the same row key,
        // taken out of m_unsettledCopies, and writeModel is told it is an earlier copy.
        const bool earlierCopy = m_unsettledCopies.contains(copy);
        const QString rowKey = earlierCopy ? m_unsettledCopies.take(copy) : DataModuleMain->GenRowOrderedDesc();
        QueryInforme->Append();
        QueryInforme->FieldByName(CloudNames::PartitionKey)->setAsString(DataModuleMain->sPartitionKey);
        QueryInforme->FieldByName(CloudNames::RowKey)->setAsString(rowKey);
        QueryInforme->FieldByName(QStringLiteral("Nombre"))->setAsString(name);
        QueryInforme->FieldByName(QStringLiteral("Idioma"))->setAsString(top->text(0));
        QueryInforme->FieldByName(QStringLiteral("Informe"))->setAsString(MemoCode->toPlainText());
        const CloudWriteResult result = writeModel(QStringLiteral("INSERT"), earlierCopy);
        // An unknown outcome keeps the row key, keyed by name and language, for the next try.
        if (result.outcome == CloudWriteResult::Unknown)
            m_unsettledCopies.insert(copy, rowKey);
        if (!result.written()) {
            // A refused write cancels this append and moves on to the next language.
            QueryInforme->Cancel();
            continue;
        }
        QueryInforme->Post();
        auto *model = new QTreeWidgetItem(top, {QString(name).remove(sFilter + QLatin1Char('.')).remove(QStringLiteral(".html"))});
        model->setIcon(0, buttonIcon(0));
        {
            // Selecting the new item with signals blocked avoids reloading it; it becomes the
            // loaded model with the editor text as saved.
            const QSignalBlocker quiet(UniTreeView);
            UniTreeView->setCurrentItem(model);
        }
        m_loadedItem = model;
        m_loadedRowKey = rowKey;
        m_storedTemplate = MemoCode->toPlainText();
    }
    ActionEditarUpdate();
}

void TFormPreview::ActionEliminarInformeExecute()
{
    QTreeWidgetItem *selected = UniTreeView->currentItem();
    // Only the model that is both selected and loaded can be deleted.
    if (!selected || selected != m_loadedItem)
        return;
    const QString question = DataModuleMain->qLocalize(
        QStringLiteral("¿Está seguro que desea eliminar el informe seleccionado?\n") + selected->text(0), QString());
    if (DataModuleMain->ShowMessage(question, TDataModuleMain::mkConfirmYesNo) != 6)
        return;
    // The row loaded for the model, whatever the report query stands on now.
    openQuery(QStringLiteral("SELECT * FROM INFORMES WHERE RowKey = :RowKey"), QStringLiteral("RowKey"), m_loadedRowKey);
    if (!QueryInforme->IsEmpty()) {
        const CloudWriteResult result = writeModel(QStringLiteral("DELETE"));
        // The cloud deletes first and the local row goes only then; when the cloud reports it
        // already deleted elsewhere, the tree item still goes and the local row stays.
        if (result.written())
            QueryInforme->Delete();
        else if (result.outcome != CloudWriteResult::DeletedElsewhere)
            return;   // the model stays, in the tree as in the tables
    }
    m_loadedItem = nullptr;
    // Deleting the item removes it from the tree.
    delete selected;
    // What the editor shows was that model's: it is gone on purpose.
    m_storedTemplate = MemoCode->toPlainText();
    ActionEditarUpdate();
}

void TFormPreview::ActionSalirExecute()
{
    close();
}

void TFormPreview::closeEvent(QCloseEvent *event)
{
    // Unsaved means the editor differs from the last loaded or saved text.
    if (MemoCode->toPlainText() != m_storedTemplate) {
        // Without the caller's datasets the window cannot stay: save or drop, but close.
        const int answer = DataModuleMain->ShowMessage(
            QStringLiteral("La plantilla del informe tiene cambios sin guardar. ¿Desea guardarlos?"),
            m_datasetsGone ? TDataModuleMain::mkConfirmYesNo : TDataModuleMain::mkConfirmYesNoCancel);
        // When the report query stands on no row, Yes closes without saving.
        if (answer == TMessageBox::mrYes) {
            // Edits the cloud did not take keep the window open, unless it cannot stay.
            if (standsOnTemplateRow() && !storeTemplate() && !m_datasetsGone) {
                event->ignore();
                return;
            }
        } else if (answer != TMessageBox::mrNo && !m_datasetsGone) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}
