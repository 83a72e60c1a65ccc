#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TColorComboBox;
class TDataSet;
class TDataSource;
class TDateEdit;
class TFDQuery;
class THtmlEditor;
class TImageList;
class TSpeedButton;

// The mail editor: recipients, copies, subject, attachments and a body written as HTML in a WYSIWYG
// editor or as plain text, sent over the user's SMTP account ("Enviar"). In mass mode the "Para" box
// names a query of the local cache, merge fields ("[Columna]") take each row's values, a preview shows
// the mail of each row, a test mail sends the shown one, and "Enviar a todos" sends one to every row.
// Everything lies on PanelContainer, so that another window can host the editor part.
class TFormHTML : public QWidget {
    Q_OBJECT
public:
    explicit TFormHTML(QWidget *owner = nullptr);

    QStringList FontNames;   // the system's font families, sorted
    bool bPlainText = false;
    bool bMassiveMode = false;
    TFDQuery *pDSPreview = nullptr;   // the recipients query of mass mode, made on first use

    QWidget *PanelContainer;
    QTabWidget *TabControlRibbon;
    QWidget *dxRibbonEditor;
    QWidget *dxRibbon1TabHTML;
    QWidget *TabItemPreview;
    QComboBox *FontCombo;
    QComboBox *FontSizeCombo;
    TColorComboBox *ColorCombo;
    TColorComboBox *BGColorCombo;
    QToolButton *SpeedButtonAdjuntar;
    QToolButton *SpeedButton25;
    QToolButton *SpeedButton26;
    QToolButton *dxBarButtonImportanciaAlta;
    QToolButton *SpeedButtonImportanciaBaja;
    QToolButton *dxBarButtonConfirmar;
    QToolButton *dxBarSubItemFields;
    QLineEdit *dxBarEditPos;
    QLabel *dxBarStaticCount;
    QToolButton *dxBarLargeButtonTestMail;
    QLineEdit *cxBarEditItemEmailTest;
    QToolButton *ButtonEnviarTodos;

    QWidget *PanelEmail;
    QLabel *LabelAdjuntos;
    QWidget *PanelCamp;
    QLineEdit *EditNombre;
    TDateEdit *EditFecha;
    QLineEdit *EditNumero;
    QPushButton *cxButtonReset;
    QWidget *PanelButtonSend;
    QPushButton *ButtonEnviar;
    QWidget *PanelFields;
    QLabel *LabelLayoutCC;
    QLineEdit *EditPara;   // in mass mode: the query text in property "HelpKeyword", its source text in "Hint"
    QWidget *LayoutCC;
    QLineEdit *EditCC;
    QLineEdit *EditBCC;
    QLineEdit *EditAsunto;
    QListWidget *EditAdjunto;   // items: the file name; Qt::UserRole: the full path
    QWidget *PanelFieldsPreview;
    QLabel *LabelPara;
    QLabel *LabelAsunto;
    QLabel *LabelAdjunto;
    QWidget *PanelBody;
    THtmlEditor *HtmlEditor;
    QPlainTextEdit *MemoHTML;
    QWidget *PanelPreview;
    THtmlEditor *HTMLView;
    QPlainTextEdit *MemoView;
    QMenu *PopupMenuField;
    TDataSource *DataSourcePreview;
    TImageList *ImageListLarge32x32;
    TImageList *ImageListSmall16x16;

    QList<QAction *> ActionList1;
    QAction *HtmlEditHtActionNew1;
    QAction *HtmlEditHtFileOpen1;
    QAction *HtmlEditHtFileSave1;
    QAction *HtmlEditHtFileSaveAs1;
    QAction *HtmlEditHtActionCopy1;
    QAction *HtmlEditHtActionCut1;
    QAction *HtmlEditHtActionPaste1;
    QAction *HtmlEditHtActionPasteImage1;
    QAction *HtmlEditHtActionUndo1;
    QAction *HtmlEditHtActionFontBold1;
    QAction *HtmlEditHtActionFontItalic1;
    QAction *HtmlEditHtActionFontUnderline1;
    QAction *HtmlEditHtActionFontStrikeout1;
    QAction *HtmlEditHtActionSubscript1;
    QAction *HtmlEditHtActionSuperscript1;
    QAction *HtmlEditHtActionAlignLeft1;
    QAction *HtmlEditHtActionAlignRight1;
    QAction *HtmlEditHtActionAlignCenter1;
    QAction *HtActionAlignFull1;
    QAction *HtmlEditHtActionUnorderedList1;
    QAction *HtmlEditHtActionOrderedList1;
    QAction *HtmlEditHtActionIncreaseIndent1;
    QAction *HtmlEditHtActionDecreaseIndent1;
    QAction *HtmlEditHtActionAddUrl1;
    QAction *HtmlEditHtActionSetHeader1;
    QAction *HtmlEditHtActionMarkdownHighlight1;
    QAction *HtmlEditHtActionPascalHighlight1;
    QAction *HtmlEditHtActionHTMLHighlight1;
    QAction *HtmlEditHtActionAddChar1;
    QAction *HtTableAddRow1;
    QAction *HtTableDeleteRow1;
    QAction *HtTableInsertCol1;
    QAction *HtTableDeleteCol1;
    QAction *HtTableIncColspan1;
    QAction *HtTableDecColspan1;
    QAction *ActionSeleccionar;
    QAction *ActionAdjunto;
    QAction *ActionImagen;
    QAction *ActionFirst;
    QAction *ActionAnterior;
    QAction *ActionSiguiente;
    QAction *ActionUltimo;

    // HTML editing (true) or plain text (false).
    Q_INVOKABLE void SetEditorMode(bool bHTML);
    // The inner HTML of the editor's document, in either mode.
    Q_INVOKABLE QString GetHTML();
    // Replaces the editor's HTML; answers the empty text.
    Q_INVOKABLE QString SetHTML(const QString &sText);
    // Adds one attachment; bStream keeps "Stream" followed by the path as its value.
    Q_INVOKABLE void AddAttachment(const QString &sFile, bool bStream);
    void SetMassiveMode();
    // Merges the current row of pDS into the subject (given back) and the body, and shows the body.
    void PreviewData(TDataSet *pDS, QString &sSubject, const QString &sBody);
    // Shows the current row of the preview.
    void DataSetOpExecute();

    // The size list in points and the editor's sizes in pixels: 96 pixels to 72 points, halves to even.
    static int PointsToPixels(int points);
    static int PixelsToPoints(int pixels);
    // The recipients query that a "Para" text of mass mode names.
    static QString RecipientsQuery(const QString &sPara);
    // Every "[column]" of the text (column names compared with case) replaced by that column's text in the
    // current row, in one pass: a value is never merged again. In HTML the value is escaped; in a
    // subject its line breaks become blanks.
    enum MergeTarget { mtSubject, mtHtml, mtText };
    static QString Merge(TDataSet *pDS, const QString &sText, MergeTarget target);

public slots:
    void TabControlRibbonChange();
    void FontComboChange();
    void FontSizeComboChange();
    void ColorComboChange();
    void BGColorComboChange();
    void HtmlEditorCaretMoved();
    void ButtonEnviarClick();
    void EditAdjuntoDblClick();
    void ActionAdjuntoExecute();
    void ActionImagenExecute();
    void ActionSeleccionarExecute();
    void ActionList1Update();
    void ActionFirstExecute();
    void ActionAnteriorExecute();
    void ActionSiguienteExecute();
    void ActionUltimoExecute();
    void dxBarSubItemFieldsMouseUp();
    void dxBarLargeButtonTestMailClick();
    void ButtonEnviarTodosClick();
    void cxButtonResetClick();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton20Click();
    void SpeedButton21Click();
    void SpeedButton23Click();
    void SpeedButton24Click();
    void SpeedButton27Click();
    void MenuItemFieldClick();

protected:
    void showEvent(QShowEvent *event) override;
    // With anything written since the window showed, asks whether to discard the mail.
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addAction(const char *name, const QString &text, int image, const QKeySequence &shortcut = {});
    void createActions();
    void buildRibbon();
    void buildFields();
    void buildBody();
    void fillFontLists();
    // The body as written: the memo while it is shown (plain text, or the HTML source), else the editor's HTML.
    QString writtenBody();
    // The attached files as stored in the list (a streamed one with its "Stream" prefix).
    QStringList attachmentPaths() const;
    // Recipients, copies, subject, attachments and body as they stand; an editor that stopped
    // answering holds no body.
    QStringList written();
    // Sends the shown row's merged mail to an address; throws what the sending throws.
    void sendMerged(const QString &sTo);
    void browseHtmlFile(bool save);
    // Writes the editor's HTML to the file last opened or saved; asks for one the first time.
    void saveHtmlFile();
    void pasteImage();
    void browseTextFile(bool save);
    void showPreview(bool shown);

    QWidget *m_mergeTarget = nullptr;   // what had the focus when the merge-field menu opened
    QString m_htmlFile;                 // the HTML file last opened or saved
    QString m_mergedBody;               // the body merged with the shown row
    std::optional<QStringList> m_opened;   // what the window showed with (written())
    bool m_sent = false;                   // closing after the mail went
};
