#pragma once

#include "CloudWriteResult.h"
#include "TDataSet.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QFileDialog;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TFDQuery;
class TFDTable;
class THtFireDacAdapter;
class THtPanel;
class THtReportDocument;
class THtReportError;
class TRibbonButton;
class TRibbonPage;

// The report window: renders a report template of the table "INFORMES" with the datasets it is given,
// prints and exports the page, and (when the user may edit) lists, edits, saves, copies and deletes the
// report's models. Opened by the data module's qPreview; frees itself when closed.
class TFormPreview : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    explicit TFormPreview(QWidget *owner = nullptr);
    ~TFormPreview() override;

    QString sFile;
    QString sFilter;
    QString sRowKey;
    QString sPath;
    TFDTable *pDSConfig = nullptr;
    THtReportDocument *R = nullptr;
    int Tag = 0;

    QTabWidget *TabControlRibbon;
    TRibbonPage *TabItemPreview;
    TRibbonPage *TabItemEditor;
    QWidget *LayoutEditor;
    QPlainTextEdit *MemoCode;
    QSplitter *Splitter;
    QWidget *PanelModelos;
    QTreeWidget *UniTreeView;
    THtPanel *HtPanelReport;
    QTimer *TimerClick;
    QMenu *PopupMenuExport;
    QAction *MenuItemPDF;
    QFileDialog *SaveDialog;
    QFileDialog *SaveDialogInforme;
    TRibbonButton *SpeedButtonExportar;

    QList<QAction *> ActionList;
    QAction *ActionImprimir;
    QAction *ActionGuardaryAbrir;
    QAction *ActionEnviar;
    QAction *ActionSalir;
    QAction *ActionInformes;
    QAction *ActionPredeterminar;
    QAction *ActionEditar;
    QAction *ActionCopiarInforme;
    QAction *ActionEliminarInforme;
    QAction *ActionExportar;
    // The editor tab's buttons.
    QAction *ActionEjecutar;
    QAction *ActionGuardar;
    QAction *ActionSQL;
    QAction *ActionCerrarEditor;

    // The window's report query: the "INFORMES" row it works on.
    TFDQuery *QueryInforme = nullptr;

    Q_INVOKABLE void qFRPreview(const QString &sReportFile, bool bExport, const QString &sExportFile, const QString &sFilter,
                                bool bPreview, int nQueries, const QList<TDataSet *> &pQueries, bool bPrintDialog);
    // Renders the editor's text into the viewer; a template that fails shows its error there.
    void RebuildReport();
    // The printer used by "Imprimir" and "Opciones".
    QPrinter *Printer();

    void ActionListExecute();
    void ActionImprimirExecute();
    void ActionGuardaryAbrirExecute();
    void SpeedButtonExportarMouseUp(Qt::MouseButton Button, int X, int Y);
    void MenuItemPDFClick();
    void ActionExportarExecute(QObject *Sender);
    void ActionEnviarExecute();
    void ActionInformesExecute();
    void UniTreeViewClick();
    void TimerClickTimer();
    void ActionEditarUpdate();
    void ActionEditarExecute();
    void SpeedButtonEjecutarClick();
    void SpeedButtonSaveClick();
    void SpeedButtonSQLClick();
    void SpeedButton9Click();
    void ActionPredeterminarExecute();
    void ActionCopiarInformeExecute();
    void ActionEliminarInformeExecute();
    void ActionSalirExecute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Template edits not saved yet: asks whether to save them first.
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addAction(const char *name, const QString &text, const QIcon &icon);
    void buildRibbon();
    void buildBody();
    // The report query with a new SQL text and its one named parameter, opened.
    void openQuery(const QString &sql, const QString &parameter = QString(), const QVariant &value = QVariant());
    void printReport(bool withDialog);
    // Saves the page through SaveDialog; the file written, or empty when cancelled or failed.
    QString exportPage();
    // True when the model's text fits in one value of the cloud store; otherwise says so.
    bool modelFitsTheStore();
    // Writes the report query's row to the cloud; tells the user when the cloud did not take it. earlierCopy: the
    // row is a copy made again under the key of one whose outcome was not known, which it goes over when found.
    CloudWriteResult writeModel(const QString &operation, bool earlierCopy = false);
    // Stores the editor's text in the report query's row, in the cloud and then locally; false when the
    // cloud did not take it.
    bool storeTemplate();
    bool standsOnTemplateRow() const;
    // The editor shows text as it is stored: closing has nothing to save.
    void setStoredTemplate(const QString &text);
    static QString errorPage(const QString &title, const QString &detail, int line, const QString &sourceLine);

    THtFireDacAdapter *m_adapter;
    TFDQuery *m_queryModels = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    // The model whose row was last loaded, and that row's key.
    QTreeWidgetItem *m_loadedItem = nullptr;
    QString m_loadedRowKey;
    // The editor's text as last loaded or stored.
    QString m_storedTemplate;
    // The caller freed the datasets the report renders: the window only closes.
    bool m_datasetsGone = false;
    // Keys of copies whose write was not known to have reached the cloud, by name and language: the same
    // copy made again meets its row instead of adding another.
    QHash<QString, QString> m_unsettledCopies;
};
