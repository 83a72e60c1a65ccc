#include "UnitFormHTML.h"

#include "CloseOnEscape.h"
#include "ComponentName.h"
#include "TAddCharForm.h"
#include "TAddImageForm.h"
#include "TColorComboBox.h"
#include "TDataSource.h"
#include "TDateEdit.h"
#include "TFDQuery.h"
#include "TField.h"
#include "TFields.h"
#include "THtmlEditor.h"
#include "TImageList.h"
#include "TMessageBox.h"
#include "TRibbonButton.h"
#include "TRibbonPage.h"
#include "TSpeedButton.h"
#include "UnitDataModuleMain.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
// Point sizes offered by FontSizeCombo; HtmlEditorCaretMoved appends any other size the caret's
// text has, so this is only the starting set.
const QList<int> PointSizes = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 26, 28, 32, 36, 42, 48};
// Style sheet given to both the editor and the read-only preview, so a merged mail looks as it did
// while written; it lets table cells and images be resized by dragging.
const QString EditorStyles = QStringLiteral("body {margin: 8px 8px} td, th {resize: horizontal; overflow: auto} "
                                            "img {resize: both}");
// One paragraph holding a non-breaking space: the body a document starts with, both at
// construction and for the "New" action.
const QString EmptyDocument = QStringLiteral("<p>&nbsp;</p>");
// Names of dynamic properties on EditPara: HelpKeyword keeps the recipients query built from its
// text and Hint keeps the text that query was built from, so ActionList1Update rebuilds the query
// only when the text changes.
const char *const HelpKeyword = "HelpKeyword";
const char *const Hint = "Hint";

// Images of the small and the large image list.
enum Small {
    // Each value is used as an index into ImageListSmall16x16, so this order must match the glyph
    // list given to it in the constructor; a new glyph needs its name at the same place here.
    sBold, sStrikeout, sItalic, sUnderline, sAlignLeft, sAlignCenter, sAlignRight, sOrderedList, sUnorderedList,
    sIndentLess, sIndentMore, sNew, sOpen, sSave, sCopy, sCut, sUndo, sHigh, sLow, sReceipt
};
// Likewise these index ImageListLarge32x32 and follow the order of its glyph list.
enum Large { lPaste, lAttach, lImage, lLink, lField, lFirst, lPrevious, lNext, lLast, lTestMail, lSendAll };

// a / b to the nearest integer, a half to the even neighbour.
int divideHalfToEven(int a, int b)
{
    // C++ division truncates, so quotient and remainder come first and twice the remainder is
    // compared with b: more than b rounds up, exactly b rounds up only from an odd quotient. For
    // 144 / 96 the quotient is 1, twice the rest is 96, 1 is odd, result 2; for 432 / 96 the
    // quotient is 4, twice the rest is 96, 4 is even, result 4.
    const int quotient = a / b;
    const int twiceRest = 2 * (a % b);
    if (twiceRest > b || (twiceRest == b && quotient % 2 != 0))
        return quotient + 1;
    return quotient;
}

// Right-aligned caption for the left column of the header grids, so each caption sits against its
// field.
QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A large button under its action's picture; it is shown exactly while the action is.
QToolButton *largeButton(QAction *action, QWidget *parent, const char *name)
{
    auto *button = new TRibbonButton(action, parent, 2);
    if (name)
        button->setObjectName(QString::fromLatin1(name));
    button->setVisible(action->isVisible());
    // The action's changed signal also fires on visibility changes, so hiding ActionAdjunto hides
    // every large button made from it, on both ribbon pages; the connection ends when the button
    // is destroyed.
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
    return button;
}

// A UTF-8 file's text; mode adds to ReadOnly (Text, say).
QString readFile(const QString &name, QIODevice::OpenMode mode)
{
    QFile file(name);
    // A file that cannot be opened throws std::runtime_error with a Spanish message naming it; the
    // bytes read are always decoded as UTF-8.
    if (!file.open(QIODevice::ReadOnly | mode))
        throw std::runtime_error(QStringLiteral("No se puede leer el archivo %1").arg(name).toStdString());
    return QString::fromUtf8(file.readAll());
}

// Replaces the whole file with text encoded as UTF-8; mode adds to WriteOnly and Truncate, as with
// readFile.
void writeFile(const QString &name, const QString &text, QIODevice::OpenMode mode)
{
    QFile file(name);
    // A failed open or a write that returns a negative count throws std::runtime_error; the file
    // is closed when QFile goes out of scope.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | mode) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error(QStringLiteral("No se puede escribir el archivo %1").arg(name).toStdString());
}

// File names without their folders, joined by separator: "C:/a/x.pdf" and "C:/b/y.doc" with ", "
// give "x.pdf, y.doc".
QString joinedFileNames(const QStringList &paths, const QString &separator)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names.join(separator);
}
}

// Qt::Window makes it a top-level window even with an owner; with WA_DeleteOnClose a close deletes
// the object, so no pointer to it may be used after it is closed.
TFormHTML::TFormHTML(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormHTML"));
    setWindowTitle(QStringLiteral("HTMLEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(850, 465);

    ImageListSmall16x16 = new TImageList(
        QStringLiteral("ImageListSmall16x16"), 16,
        {TGlyph::Bold, TGlyph::Strikeout, TGlyph::Italic, TGlyph::Underline, TGlyph::AlignLeft, TGlyph::AlignCenter,
         TGlyph::AlignRight, TGlyph::OrderedList, TGlyph::UnorderedList, TGlyph::IndentLess, TGlyph::IndentMore,
         TGlyph::Document, TGlyph::Folder, TGlyph::Disk, TGlyph::Copy, TGlyph::Cut, TGlyph::Undo, TGlyph::Star,
         TGlyph::ArrowDown, TGlyph::Check},
        this);
    ImageListLarge32x32 = new TImageList(
        QStringLiteral("ImageListLarge32x32"), 32,
        {TGlyph::Paste, TGlyph::Paperclip, TGlyph::Picture, TGlyph::Link, TGlyph::Field, TGlyph::First,
         TGlyph::Previous, TGlyph::Next, TGlyph::Last, TGlyph::Envelope, TGlyph::PaperPlane},
        this);
    // Dataset binding for the preview rows; TabControlRibbonChange points it at pDSPreview once
    // the recipients query has opened.
    DataSourcePreview = named(new TDataSource(this), "DataSourcePreview");
    // Its design items do nothing; "Insertar campo" puts the recipients' columns in their place.
    PopupMenuField = named(new QMenu(this), "PopupMenuField");
    for (const char *item : {"HTML", "Excel", "Texto", "XML"})
        PopupMenuField->addAction(QLatin1String(item));

    PanelContainer = named(new QWidget(this), "PanelContainer");
    // The look travels with the panel when another window hosts it.
    PanelContainer->setStyleSheet(TRibbonPage::StyleSheet()
                                  + QStringLiteral("QWidget#PanelEmail { background: #ffffff; }"
                                                   "QListWidget#EditAdjunto { background: #ffffff; }"));
    // The window's own layout holds only PanelContainer, so the whole composer lives in that one
    // widget.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(PanelContainer);

    // Order matters: createActions adds actions to PanelContainer and takes icons from both image
    // lists, buildRibbon puts those actions on buttons, buildFields and buildBody make the widgets
    // the connections below refer to, and fillFontLists needs FontCombo from buildRibbon.
    createActions();
    buildRibbon();
    buildFields();
    buildBody();
    // Ribbon, header fields, then a row where body and preview share the space; showPreview keeps
    // only one of PanelBody and PanelPreview visible.
    auto *column = new QVBoxLayout(PanelContainer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(TabControlRibbon);
    column->addWidget(PanelEmail);
    auto *bodyArea = new QHBoxLayout;
    bodyArea->setSpacing(0);
    bodyArea->addWidget(PanelBody, 1);
    bodyArea->addWidget(PanelPreview, 1);
    column->addLayout(bodyArea, 1);

    // Creation: the preview tab waits for mass mode; the formatting buttons stay pressed when clicked.
    TabControlRibbon->setTabVisible(TabControlRibbon->indexOf(TabItemPreview), false);
    // Their checked state is also set from the caret's formatting by HtmlEditorCaretMoved, not
    // only by clicks.
    for (QAction *toggle : {HtmlEditHtActionFontBold1, HtmlEditHtActionFontItalic1, HtmlEditHtActionFontUnderline1,
                            HtmlEditHtActionFontStrikeout1, HtmlEditHtActionAlignLeft1, HtmlEditHtActionAlignCenter1,
                            HtmlEditHtActionAlignRight1, HtmlEditHtActionOrderedList1, HtmlEditHtActionUnorderedList1})
        toggle->setCheckable(true);
    fillFontLists();

    connect(TabControlRibbon, &QTabWidget::currentChanged, this, &TFormHTML::TabControlRibbonChange);
    // activated fires only for choices the user makes, so when HtmlEditorCaretMoved sets these
    // combos from code the text is not restyled.
    connect(FontCombo, &QComboBox::activated, this, &TFormHTML::FontComboChange);
    connect(FontSizeCombo, &QComboBox::activated, this, &TFormHTML::FontSizeComboChange);
    connect(ColorCombo, &QComboBox::activated, this, &TFormHTML::ColorComboChange);
    connect(BGColorCombo, &QComboBox::activated, this, &TFormHTML::BGColorComboChange);
    connect(HtmlEditor, &THtmlEditor::CaretMoved, this, &TFormHTML::HtmlEditorCaretMoved);
    // In mass mode every edit of the To field recomputes the preview tab's visibility and the
    // recipients query.
    connect(EditPara, &QLineEdit::textChanged, this, &TFormHTML::ActionList1Update);
    CloseOnEscape(this);
    CenterOnScreen(this);
}

// Every ribbon action is made here: the icon comes from the small list when image is not negative,
// and the shortcut works while focus is inside PanelContainer. ActionList1 collects all of them.
QAction *TFormHTML::addAction(const char *name, const QString &text, int image, const QKeySequence &shortcut)
{
    auto *action = named(new QAction(text, this), name);
    if (image >= 0)
        action->setIcon(ImageListSmall16x16->icon(image));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcuts work wherever the panel is shown, also inside another window.
    PanelContainer->addAction(action);
    ActionList1 << action;
    return action;
}

void TFormHTML::createActions()
{
    // Factory for slots: each call returns a closure running one editor command, so a table can
    // hand out commands by value.
    const auto command = [this](THtmlEditor::Command c) { return [this, c] { HtmlEditor->execute(c); }; };
    // Sets a 32-pixel icon and returns the action, for actions shown on large buttons.
    const auto large = [this](QAction *action, int image) {
        action->setIcon(ImageListLarge32x32->icon(image));
        return action;
    };

    HtmlEditHtActionNew1 = addAction("HtmlEditHtActionNew1", QString(), sNew);
    HtmlEditHtActionNew1->setToolTip(QStringLiteral("New"));
    // New replaces the content with EmptyDocument without asking; the open-time snapshot stays, so
    // closing afterwards still asks about the loss.
    connect(HtmlEditHtActionNew1, &QAction::triggered, this, [this] { SetHTML(EmptyDocument); });
    HtmlEditHtFileOpen1 = addAction("HtmlEditHtFileOpen1", QString(), sOpen, QKeySequence(QStringLiteral("Ctrl+O")));
    // browseHtmlFile also remembers the opened file as the target for Ctrl+S.
    connect(HtmlEditHtFileOpen1, &QAction::triggered, this, [this] { browseHtmlFile(false); });
    // Ctrl+S saves; the strikeout action, which the same keys were also given, keeps its button only.
    HtmlEditHtFileSave1 = addAction("HtmlEditHtFileSave1", QString(), -1, QKeySequence(QStringLiteral("Ctrl+S")));
    HtmlEditHtFileSave1->setToolTip(QStringLiteral("Save"));
    connect(HtmlEditHtFileSave1, &QAction::triggered, this, &TFormHTML::saveHtmlFile);
    HtmlEditHtFileSaveAs1 = addAction("HtmlEditHtFileSaveAs1", QString(), sSave);
    connect(HtmlEditHtFileSaveAs1, &QAction::triggered, this, [this] { browseHtmlFile(true); });
    HtmlEditHtActionCopy1 = addAction("HtmlEditHtActionCopy1", QString(), sCopy, QKeySequence(QStringLiteral("Ctrl+C")));
    HtmlEditHtActionCopy1->setToolTip(QStringLiteral("&Copy"));
    connect(HtmlEditHtActionCopy1, &QAction::triggered, this, command(THtmlEditor::Copy));
    HtmlEditHtActionCut1 = addAction("HtmlEditHtActionCut1", QString(), sCut, QKeySequence(QStringLiteral("Ctrl+X")));
    HtmlEditHtActionCut1->setToolTip(QStringLiteral("Cut"));
    connect(HtmlEditHtActionCut1, &QAction::triggered, this, command(THtmlEditor::Cut));
    HtmlEditHtActionPaste1 = large(addAction("HtmlEditHtActionPaste1", QStringLiteral("Pegar"), -1,
                                             QKeySequence(QStringLiteral("Ctrl+V"))), lPaste);
    HtmlEditHtActionPaste1->setToolTip(QStringLiteral("&Paste"));
    connect(HtmlEditHtActionPaste1, &QAction::triggered, this, command(THtmlEditor::Paste));
    // Paste Image puts a clipboard picture inline; it has no icon or shortcut and buildRibbon
    // places it on no button.
    HtmlEditHtActionPasteImage1 = addAction("HtmlEditHtActionPasteImage1", QString(), -1);
    HtmlEditHtActionPasteImage1->setToolTip(QStringLiteral("Paste Image"));
    connect(HtmlEditHtActionPasteImage1, &QAction::triggered, this, &TFormHTML::pasteImage);
    HtmlEditHtActionUndo1 = addAction("HtmlEditHtActionUndo1", QString(), sUndo);
    HtmlEditHtActionUndo1->setToolTip(QStringLiteral("Undo"));
    connect(HtmlEditHtActionUndo1, &QAction::triggered, this, command(THtmlEditor::Undo));

    // One row per formatting command; action points at the member to fill, and an empty shortcut
    // string gives an empty key sequence, so that action has no shortcut.
    struct Format {
        QAction **action;
        const char *name;
        int image;
        const char *hint;
        const char *shortcut;
        THtmlEditor::Command command;
    };
    const Format formats[] = {
        {&HtmlEditHtActionFontBold1, "HtmlEditHtActionFontBold1", sBold, "Bold", "Ctrl+B", THtmlEditor::Bold},
        {&HtmlEditHtActionFontItalic1, "HtmlEditHtActionFontItalic1", sItalic, "Italic", "Ctrl+I", THtmlEditor::Italic},
        {&HtmlEditHtActionFontUnderline1, "HtmlEditHtActionFontUnderline1", sUnderline, "Underline", "Ctrl+U",
         THtmlEditor::Underline},
        {&HtmlEditHtActionFontStrikeout1, "HtmlEditHtActionFontStrikeout1", sStrikeout, "Strikeout", "",
         THtmlEditor::Strikeout},
        {&HtmlEditHtActionSubscript1, "HtmlEditHtActionSubscript1", -1, "Subscript", "", THtmlEditor::Subscript},
        {&HtmlEditHtActionSuperscript1, "HtmlEditHtActionSuperscript1", -1, "Superscript", "", THtmlEditor::Superscript},
        {&HtmlEditHtActionAlignLeft1, "HtmlEditHtActionAlignLeft1", sAlignLeft, "Left alignment", "Ctrl+L",
         THtmlEditor::AlignLeft},
        {&HtmlEditHtActionAlignRight1, "HtmlEditHtActionAlignRight1", sAlignRight, "Right alignment", "Ctrl+R",
         THtmlEditor::AlignRight},
        {&HtmlEditHtActionAlignCenter1, "HtmlEditHtActionAlignCenter1", sAlignCenter, "Center alignment", "Ctrl+E",
         THtmlEditor::AlignCenter},
        {&HtActionAlignFull1, "HtActionAlignFull1", -1, "", "", THtmlEditor::AlignFull},
        {&HtmlEditHtActionUnorderedList1, "HtmlEditHtActionUnorderedList1", sUnorderedList, "Unordered list", "",
         THtmlEditor::UnorderedList},
        {&HtmlEditHtActionOrderedList1, "HtmlEditHtActionOrderedList1", sOrderedList, "Ordered list", "",
         THtmlEditor::OrderedList},
        {&HtmlEditHtActionIncreaseIndent1, "HtmlEditHtActionIncreaseIndent1", sIndentMore, "Increase Indent", "Ctrl+M",
         THtmlEditor::IncreaseIndent},
        {&HtmlEditHtActionDecreaseIndent1, "HtmlEditHtActionDecreaseIndent1", sIndentLess, "Decrease Indent", "",
         THtmlEditor::DecreaseIndent},
    };
    for (const Format &format : formats) {
        *format.action = addAction(format.name, QString(), format.image, QKeySequence(QLatin1String(format.shortcut)));
        (*format.action)->setToolTip(QLatin1String(format.hint));
        connect(*format.action, &QAction::triggered, this, command(format.command));
    }

    HtmlEditHtActionAddUrl1 = large(addAction("HtmlEditHtActionAddUrl1", QStringLiteral("Insertar enlace"), -1,
                                              QKeySequence(QStringLiteral("Ctrl+K"))), lLink);
    HtmlEditHtActionAddUrl1->setToolTip(QStringLiteral("Add URL"));
    connect(HtmlEditHtActionAddUrl1, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString address = QInputDialog::getText(this, QStringLiteral("Insertar enlace"), QStringLiteral("Dirección:"),
                                                      QLineEdit::Normal, QStringLiteral("https://"), &ok);
        if (ok && !address.trimmed().isEmpty())
            HtmlEditor->insertLink(address.trimmed());
    });
    HtmlEditHtActionSetHeader1 = addAction("HtmlEditHtActionSetHeader1", QString(), -1);
    HtmlEditHtActionSetHeader1->setToolTip(QStringLiteral("Header"));
    connect(HtmlEditHtActionSetHeader1, &QAction::triggered, this, command(THtmlEditor::Heading));
    const std::tuple<QAction **, const char *, const char *, THtmlEditor::Syntax> highlights[] = {
        {&HtmlEditHtActionMarkdownHighlight1, "HtmlEditHtActionMarkdownHighlight1", "Markdown syntax highlight",
         THtmlEditor::Markdown},
        {&HtmlEditHtActionPascalHighlight1, "HtmlEditHtActionPascalHighlight1", "Pascal syntax highlight",
         THtmlEditor::Pascal},
        {&HtmlEditHtActionHTMLHighlight1, "HtmlEditHtActionHTMLHighlight1", "HTML syntax highlight", THtmlEditor::Html}};
    // Structured bindings cannot be captured by a lambda before C++20, hence syntax = syntax; the
    // same holds for change = change below.
    for (const auto &[action, name, hint, syntax] : highlights) {
        *action = addAction(name, QString(), -1);
        (*action)->setToolTip(QLatin1String(hint));
        connect(*action, &QAction::triggered, this, [this, syntax = syntax] { HtmlEditor->highlightSyntax(syntax); });
    }
    HtmlEditHtActionAddChar1 = addAction("HtmlEditHtActionAddChar1", QString(), -1);
    HtmlEditHtActionAddChar1->setToolTip(QStringLiteral("Add Char"));
    connect(HtmlEditHtActionAddChar1, &QAction::triggered, this, [this] {
        // The dialog works on HtmlEditor; when another window is active it is re-parented to it,
        // keeping its own window flags so it stays a separate window above that one.
        auto *dialog = new TAddCharForm(this, HtmlEditor);
        if (QWidget *active = QApplication::activeWindow(); active && active != dialog)
            dialog->setParent(active, dialog->windowFlags());
        dialog->show();
    });
    const std::tuple<QAction **, const char *, const char *, THtmlEditor::TableChange> tableChanges[] = {
        {&HtTableAddRow1, "HtTableAddRow1", "Insert row", THtmlEditor::AddRow},
        {&HtTableDeleteRow1, "HtTableDeleteRow1", "Delete row", THtmlEditor::DeleteRow},
        {&HtTableInsertCol1, "HtTableInsertCol1", "Insert column", THtmlEditor::InsertColumn},
        {&HtTableDeleteCol1, "HtTableDeleteCol1", "Delete column", THtmlEditor::DeleteColumn},
        {&HtTableIncColspan1, "HtTableIncColspan1", "HtTableIncColspan1", THtmlEditor::IncreaseColspan},
        {&HtTableDecColspan1, "HtTableDecColspan1", "HtTableDecColspan1", THtmlEditor::DecreaseColspan}};
    for (const auto &[action, name, text, change] : tableChanges) {
        *action = addAction(name, QLatin1String(text), -1);
        // The comparison relies on the enum's order: only the four changes up to DeleteColumn get
        // a tooltip, while the colspan actions show their object name as text.
        if (change <= THtmlEditor::DeleteColumn)
            (*action)->setToolTip(QLatin1String(text));
        connect(*action, &QAction::triggered, this, [this, change = change] { HtmlEditor->changeTable(change); });
    }
    ActionSeleccionar = addAction("ActionSeleccionar", QString(), -1);
    connect(ActionSeleccionar, &QAction::triggered, this, &TFormHTML::ActionSeleccionarExecute);
    // Hidden until a caller makes it visible; largeButton makes both of its buttons follow.
    ActionAdjunto = large(addAction("ActionAdjunto", QStringLiteral("Adjuntar archivo"), -1), lAttach);
    ActionAdjunto->setVisible(false);
    connect(ActionAdjunto, &QAction::triggered, this, &TFormHTML::ActionAdjuntoExecute);
    ActionImagen = large(addAction("ActionImagen", QStringLiteral("Insertar imagen"), -1), lImage);
    connect(ActionImagen, &QAction::triggered, this, &TFormHTML::ActionImagenExecute);
    ActionFirst = large(addAction("ActionFirst", QStringLiteral("Primero"), -1), lFirst);
    connect(ActionFirst, &QAction::triggered, this, &TFormHTML::ActionFirstExecute);
    ActionAnterior = large(addAction("ActionAnterior", QStringLiteral("Anterior"), -1), lPrevious);
    connect(ActionAnterior, &QAction::triggered, this, &TFormHTML::ActionAnteriorExecute);
    ActionSiguiente = large(addAction("ActionSiguiente", QStringLiteral("Siguiente"), -1), lNext);
    connect(ActionSiguiente, &QAction::triggered, this, &TFormHTML::ActionSiguienteExecute);
    ActionUltimo = large(addAction("ActionUltimo", QStringLiteral("Último"), -1), lLast);
    connect(ActionUltimo, &QAction::triggered, this, &TFormHTML::ActionUltimoExecute);
}

void TFormHTML::buildRibbon()
{
    // Three pages: "Inicio" for HTML formatting, "Sólo texto" for the memo or the HTML source,
    // "Vista previa" for the rows of mass mode.
    TabControlRibbon = named(new QTabWidget(PanelContainer), "TabControlRibbon");
    TabControlRibbon->setProperty("StyleLookup", QStringLiteral("TabControlRibbon"));
    TabControlRibbon->setDocumentMode(true);
    TabControlRibbon->setAttribute(Qt::WA_StyledBackground);
    // Small flat button bound to an action, so icon, tooltip, checked and enabled state come from
    // the action; NoFocus keeps the editor's caret and selection when it is clicked.
    const auto small = [](QAction *action, QWidget *parent, const char *name = nullptr) {
        auto *button = new TSpeedButton(parent);
        if (name)
            button->setObjectName(QString::fromLatin1(name));
        button->setProperty("StyleLookup", QStringLiteral("RibbonSpeedButton"));
        button->setFocusPolicy(Qt::NoFocus);
        button->setDefaultAction(action);
        return button;
    };

    // "Inicio": text, editing and options.
    auto *home = new TRibbonPage(TabControlRibbon);
    dxRibbonEditor = named(home, "dxRibbonEditor");
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *fonts = new QHBoxLayout;
    FontCombo = named(new QComboBox(home), "FontCombo");
    FontCombo->setMaxVisibleItems(20);
    FontCombo->setMinimumWidth(170);
    FontSizeCombo = named(new QComboBox(home), "FontSizeCombo");
    ColorCombo = named(new TColorComboBox(home), "ColorCombo");
    ColorCombo->setColor(Qt::white);
    ColorCombo->setToolTip(QStringLiteral("Color del texto"));
    BGColorCombo = named(new TColorComboBox(home), "BGColorCombo");
    BGColorCombo->setColor(Qt::white);
    BGColorCombo->setToolTip(QStringLiteral("Color de fondo"));
    // An initializer_list of QWidget pointers lets the differently typed combos share one loop.
    for (QWidget *combo : std::initializer_list<QWidget *>{FontCombo, FontSizeCombo, ColorCombo, BGColorCombo})
        fonts->addWidget(combo);
    auto *formatting = new QHBoxLayout;
    formatting->setSpacing(0);
    const std::pair<QAction *, const char *> formatButtons[] = {
        {HtmlEditHtActionFontBold1, "SpeedButton7"}, {HtmlEditHtActionFontStrikeout1, "SpeedButton10"},
        {HtmlEditHtActionFontItalic1, "SpeedButton8"}, {HtmlEditHtActionFontUnderline1, "SpeedButton9"},
        {HtmlEditHtActionAlignLeft1, "SpeedButton11"}, {HtmlEditHtActionAlignCenter1, "SpeedButton12"},
        {HtmlEditHtActionAlignRight1, "SpeedButton13"}, {HtmlEditHtActionOrderedList1, "SpeedButton14"},
        {HtmlEditHtActionUnorderedList1, "SpeedButton15"}, {HtmlEditHtActionDecreaseIndent1, "SpeedButton17"},
        {HtmlEditHtActionIncreaseIndent1, "SpeedButton18"}};
    for (const auto &[action, name] : formatButtons)
        formatting->addWidget(small(action, home, name));
    formatting->addStretch(1);
    text->addLayout(fonts);
    text->addLayout(formatting);
    home->addGroup(QStringLiteral("Texto"))->addLayout(text);

    QHBoxLayout *editing = home->addGroup(QStringLiteral("Edición"));
    editing->addWidget(largeButton(HtmlEditHtActionPaste1, home, nullptr));
    auto *editingGrid = new QGridLayout;
    editingGrid->setSpacing(0);
    const QList<QAction *> editingActions = {HtmlEditHtActionNew1, HtmlEditHtFileOpen1, HtmlEditHtFileSaveAs1,
                                             HtmlEditHtActionCopy1, HtmlEditHtActionCut1, HtmlEditHtActionUndo1};
    // Two rows of three: i / 3 is the row and i % 3 the column, so Copy, the fourth, starts the
    // second row.
    for (int i = 0; i < editingActions.size(); ++i)
        editingGrid->addWidget(small(editingActions.at(i), home), i / 3, i % 3);
    editing->addLayout(editingGrid);

    QHBoxLayout *options = home->addGroup(QStringLiteral("Opciones"));
    SpeedButtonAdjuntar = largeButton(ActionAdjunto, home, "SpeedButtonAdjuntar");
    SpeedButton25 = largeButton(ActionImagen, home, "SpeedButton25");
    SpeedButton26 = largeButton(HtmlEditHtActionAddUrl1, home, "SpeedButton26");
    const auto toggle = [this, home](const char *name, const QString &tip, int image) {
        auto *button = named(new TSpeedButton(home), name);
        button->setImages(ImageListSmall16x16);
        button->setImageIndex(image);
        button->setToolTip(tip);
        button->setCheckable(true);
        button->hide();
        return button;
    };
    dxBarButtonImportanciaAlta = toggle("dxBarButtonImportanciaAlta", QStringLiteral("Importancia alta"), sHigh);
    SpeedButtonImportanciaBaja = toggle("SpeedButtonImportanciaBaja", QStringLiteral("Baja importancia"), sLow);
    // QButtonGroup is exclusive by default, so checking one importance button unchecks the other.
    auto *importance = named(new QButtonGroup(this), "Importancia");
    importance->addButton(dxBarButtonImportanciaAlta);
    importance->addButton(SpeedButtonImportanciaBaja);
    dxBarButtonConfirmar = toggle("dxBarButtonConfirmar", QStringLiteral("Confirmar lectura"), sReceipt);
    // Its button is shown only by SetMassiveMode; a click builds the column menu in
    // dxBarSubItemFieldsMouseUp.
    auto *fieldsAction = new QAction(ImageListLarge32x32->icon(lField), QStringLiteral("Insertar campo"), this);
    dxBarSubItemFields = named(new TRibbonButton(fieldsAction, home, 2), "dxBarSubItemFields");
    dxBarSubItemFields->hide();
    connect(fieldsAction, &QAction::triggered, this, &TFormHTML::dxBarSubItemFieldsMouseUp);
    for (QWidget *button : std::initializer_list<QWidget *>{SpeedButtonAdjuntar, SpeedButton25, SpeedButton26,
                                                            dxBarSubItemFields, dxBarButtonImportanciaAlta,
                                                            SpeedButtonImportanciaBaja, dxBarButtonConfirmar})
        options->addWidget(button);
    TabControlRibbon->addTab(home, QStringLiteral("Inicio"));

    // "Sólo texto": the plain-text memo's editing, and in HTML mode the HTML source.
    auto *plain = new TRibbonPage(TabControlRibbon);
    dxRibbon1TabHTML = named(plain, "dxRibbon1TabHTML");
    QHBoxLayout *plainEditing = plain->addGroup(QStringLiteral("Edición"));
    auto *pasteAction = new QAction(ImageListLarge32x32->icon(lPaste), QStringLiteral("Pegar"), this);
    connect(pasteAction, &QAction::triggered, this, &TFormHTML::SpeedButton5Click);
    plainEditing->addWidget(largeButton(pasteAction, plain, "SpeedButton5"));
    auto *plainGrid = new QGridLayout;
    plainGrid->setSpacing(0);
    struct PlainButton {
        const char *name;
        int image;
        const char *hint;
        void (TFormHTML::*click)();
    };
    // The plain page's buttons act on MemoHTML directly through their click slots, while the HTML
    // page's buttons use shared actions.
    const PlainButton plainButtons[] = {
        {"SpeedButton6", sNew, "New", &TFormHTML::SpeedButton6Click},
        {"SpeedButton20", sOpen, "", &TFormHTML::SpeedButton20Click},
        {"SpeedButton21", sSave, "", &TFormHTML::SpeedButton21Click},
        {"SpeedButton23", sCopy, "&Copy", &TFormHTML::SpeedButton23Click},
        {"SpeedButton24", sCut, "Cut", &TFormHTML::SpeedButton24Click},
        {"SpeedButton27", sUndo, "Undo", &TFormHTML::SpeedButton27Click}};
    for (int i = 0; i < int(std::size(plainButtons)); ++i) {
        const PlainButton &spec = plainButtons[i];
        auto *button = named(new TSpeedButton(plain), spec.name);
        button->setProperty("StyleLookup", QStringLiteral("RibbonSpeedButton"));
        button->setFocusPolicy(Qt::NoFocus);
        button->setImages(ImageListSmall16x16);
        button->setImageIndex(spec.image);
        button->setToolTip(QLatin1String(spec.hint));
        connect(button, &QToolButton::clicked, this, spec.click);
        plainGrid->addWidget(button, i / 3, i % 3);
    }
    plainEditing->addLayout(plainGrid);
    // A second large button for ActionAdjunto, so attaching works from the plain page too.
    plain->addGroup(QStringLiteral("Opciones"))->addWidget(largeButton(ActionAdjunto, plain, "SpeedButton28"));
    TabControlRibbon->addTab(plain, QStringLiteral("Sólo texto"));

    // "Vista previa": the rows of mass mode, the test mail and the mailing.
    auto *preview = new TRibbonPage(TabControlRibbon);
    TabItemPreview = named(preview, "TabItemPreview");
    QHBoxLayout *rows = preview->addGroup(QStringLiteral("Lista de candidatos"));
    auto *position = new QVBoxLayout;
    position->addWidget(new QLabel(QStringLiteral("Posición"), preview));
    // Read-only: it shows the preview's record number, which only the navigation actions move.
    dxBarEditPos = named(new QLineEdit(preview), "dxBarEditPos");
    dxBarEditPos->setReadOnly(true);
    dxBarEditPos->setFixedWidth(70);
    position->addWidget(dxBarEditPos);
    // Starting text; DataSetOpExecute replaces it with the real row count.
    dxBarStaticCount = named(new QLabel(QStringLiteral("de 1000"), preview), "dxBarStaticCount");
    position->addWidget(dxBarStaticCount);
    rows->addLayout(position);
    for (QAction *action : {ActionFirst, ActionAnterior, ActionSiguiente, ActionUltimo})
        rows->addWidget(largeButton(action, preview, nullptr));
    QHBoxLayout *test = preview->addGroup(QStringLiteral("Test"));
    auto *testAction = new QAction(ImageListLarge32x32->icon(lTestMail), QStringLiteral("Enviar email de prueba"), this);
    connect(testAction, &QAction::triggered, this, &TFormHTML::dxBarLargeButtonTestMailClick);
    dxBarLargeButtonTestMail = largeButton(testAction, preview, "dxBarLargeButtonTestMail");
    test->addWidget(dxBarLargeButtonTestMail);
    auto *testAddress = new QVBoxLayout;
    testAddress->addWidget(new QLabel(QStringLiteral("Email de prueba"), preview));
    cxBarEditItemEmailTest = named(new QLineEdit(preview), "cxBarEditItemEmailTest");
    cxBarEditItemEmailTest->setMinimumWidth(180);
    testAddress->addWidget(cxBarEditItemEmailTest);
    testAddress->addStretch(1);
    test->addLayout(testAddress);
    auto *sendAllAction = new QAction(ImageListLarge32x32->icon(lSendAll), QStringLiteral("Enviar a todos"), this);
    connect(sendAllAction, &QAction::triggered, this, &TFormHTML::ButtonEnviarTodosClick);
    ButtonEnviarTodos = largeButton(sendAllAction, preview, "ButtonEnviarTodos");
    preview->addGroup(QStringLiteral("Campaña"))->addWidget(ButtonEnviarTodos);
    TabControlRibbon->addTab(preview, QStringLiteral("Vista previa"));
}

void TFormHTML::buildFields()
{
    PanelEmail = named(new QWidget(PanelContainer), "PanelEmail");
    PanelEmail->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(PanelEmail);
    row->setContentsMargins(6, 6, 6, 6);
    // Hidden; ButtonEnviarClick writes the joined attachment paths into it and hands its text to
    // SendEmailIndy.
    LabelAdjuntos = named(new QLabel(PanelEmail), "LabelAdjuntos");
    LabelAdjuntos->hide();
    row->addWidget(LabelAdjuntos);

    PanelCamp = named(new QWidget(PanelEmail), "PanelCamp");
    auto *camp = new QGridLayout(PanelCamp);
    camp->setContentsMargins(0, 0, 6, 0);
    EditNombre = named(new QLineEdit(PanelCamp), "EditNombre");
    EditFecha = named(new TDateEdit(PanelCamp), "EditFecha");
    EditFecha->setDate(QDate::currentDate());
    EditNumero = named(new QLineEdit(QStringLiteral("0"), PanelCamp), "EditNumero");
    EditNumero->setReadOnly(true);
    cxButtonReset = named(new QPushButton(QStringLiteral("Comenzar de cero"), PanelCamp), "cxButtonReset");
    connect(cxButtonReset, &QPushButton::clicked, this, &TFormHTML::cxButtonResetClick);
    const std::pair<const char *, QWidget *> campRows[] = {
        {"Campaña:", EditNombre}, {"Fecha:", EditFecha}, {"Correos enviados:", EditNumero}, {"Inicializar:", cxButtonReset}};
    for (int i = 0; i < 4; ++i) {
        camp->addWidget(captionLabel(QString::fromUtf8(campRows[i].first), PanelCamp), i, 0);
        camp->addWidget(campRows[i].second, i, 1);
    }
    PanelCamp->hide();
    row->addWidget(PanelCamp);

    PanelButtonSend = named(new QWidget(PanelEmail), "PanelButtonSend");
    auto *sendColumn = new QVBoxLayout(PanelButtonSend);
    sendColumn->setContentsMargins(0, 0, 6, 0);
    ButtonEnviar = named(new QPushButton(QStringLiteral("Enviar"), PanelButtonSend), "ButtonEnviar");
    ButtonEnviar->setIcon(ImageListLarge32x32->icon(lSendAll));
    ButtonEnviar->setIconSize(QSize(32, 32));
    ButtonEnviar->setMinimumSize(90, 90);
    connect(ButtonEnviar, &QPushButton::clicked, this, &TFormHTML::ButtonEnviarClick);
    sendColumn->addWidget(ButtonEnviar);
    sendColumn->addStretch(1);
    row->addWidget(PanelButtonSend);

    PanelFields = named(new QWidget(PanelEmail), "PanelFields");
    auto *fields = new QGridLayout(PanelFields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setVerticalSpacing(4);
    EditPara = named(new QLineEdit(PanelFields), "EditPara");
    LabelLayoutCC = named(captionLabel(QStringLiteral("CC / BCC:"), PanelFields), "LabelLayoutCC");
    LayoutCC = named(new QWidget(PanelFields), "LayoutCC");
    auto *copies = new QHBoxLayout(LayoutCC);
    copies->setContentsMargins(0, 0, 0, 0);
    EditCC = named(new QLineEdit(LayoutCC), "EditCC");
    EditBCC = named(new QLineEdit(LayoutCC), "EditBCC");
    copies->addWidget(EditCC);
    copies->addWidget(EditBCC);
    EditAsunto = named(new QLineEdit(PanelFields), "EditAsunto");
    // Attachments as one horizontal row of items, each showing the file name with the stored path
    // in UserRole; its height fits one line like the subject field.
    EditAdjunto = named(new QListWidget(PanelFields), "EditAdjunto");
    EditAdjunto->setFlow(QListView::LeftToRight);
    EditAdjunto->setFixedHeight(EditAsunto->sizeHint().height() + 4);
    EditAdjunto->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EditAdjunto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditAdjunto->setSpacing(2);
    connect(EditAdjunto, &QListWidget::itemDoubleClicked, this, &TFormHTML::EditAdjuntoDblClick);
    // The list editor's own way to drop an item: Delete on the selected attachment.
    auto *removeAttachment = new QAction(EditAdjunto);
    removeAttachment->setShortcut(QKeySequence::Delete);
    // WidgetShortcut makes Delete act only while the list has focus, so Delete in the editor is
    // unaffected.
    removeAttachment->setShortcutContext(Qt::WidgetShortcut);
    // delete on a null pointer does nothing, so Delete with no current item changes nothing.
    connect(removeAttachment, &QAction::triggered, EditAdjunto, [this] { delete EditAdjunto->currentItem(); });
    EditAdjunto->addAction(removeAttachment);
    fields->addWidget(captionLabel(QStringLiteral("Para:"), PanelFields), 0, 0);
    fields->addWidget(EditPara, 0, 1);
    fields->addWidget(LabelLayoutCC, 1, 0);
    fields->addWidget(LayoutCC, 1, 1);
    fields->addWidget(captionLabel(QStringLiteral("Asunto:"), PanelFields), 2, 0);
    fields->addWidget(EditAsunto, 2, 1);
    fields->addWidget(captionLabel(QStringLiteral("Adjuntos:"), PanelFields), 3, 0);
    fields->addWidget(EditAdjunto, 3, 1);
    row->addWidget(PanelFields, 1);

    // Read-only To, subject and attachments of the preview row, shown in place of PanelFields.
    PanelFieldsPreview = named(new QWidget(PanelEmail), "PanelFieldsPreview");
    auto *previewFields = new QGridLayout(PanelFieldsPreview);
    previewFields->setContentsMargins(0, 0, 0, 0);
    LabelPara = named(new QLabel(PanelFieldsPreview), "LabelPara");
    LabelAsunto = named(new QLabel(PanelFieldsPreview), "LabelAsunto");
    LabelAdjunto = named(new QLabel(PanelFieldsPreview), "LabelAdjunto");
    const std::pair<const char *, QLabel *> previewRows[] = {{"Para:", LabelPara}, {"Asunto:", LabelAsunto}, {"Adjuntos:", LabelAdjunto}};
    for (int i = 0; i < 3; ++i) {
        previewFields->addWidget(captionLabel(QString::fromUtf8(previewRows[i].first), PanelFieldsPreview), i, 0);
        // Plain text, so values from the recipients' rows show literally and no markup in them is
        // rendered.
        previewRows[i].second->setTextFormat(Qt::PlainText);
        previewFields->addWidget(previewRows[i].second, i, 1);
    }
    previewFields->setColumnStretch(1, 1);
    PanelFieldsPreview->hide();
    row->addWidget(PanelFieldsPreview, 1);
}

void TFormHTML::buildBody()
{
    // The rich editor and the memo share this area and one of them is shown at a time; the memo
    // starts hidden.
    PanelBody = named(new QWidget(PanelContainer), "PanelBody");
    auto *body = new QVBoxLayout(PanelBody);
    body->setContentsMargins(0, 0, 0, 0);
    HtmlEditor = named(new THtmlEditor(PanelBody), "HtmlEditor");
    HtmlEditor->setStyles(EditorStyles);
    HtmlEditor->setHTML(EmptyDocument);
    MemoHTML = named(new QPlainTextEdit(PanelBody), "MemoHTML");
    MemoHTML->hide();
    body->addWidget(HtmlEditor);
    body->addWidget(MemoHTML);

    PanelPreview = named(new QWidget(PanelContainer), "PanelPreview");
    auto *preview = new QVBoxLayout(PanelPreview);
    preview->setContentsMargins(0, 0, 0, 0);
    // The preview repeats the pair read-only: HTMLView for HTML mode and MemoView for plain mode,
    // as showPreview chooses.
    HTMLView = named(new THtmlEditor(PanelPreview), "HTMLView");
    HTMLView->setStyles(EditorStyles);
    HTMLView->setReadOnly(true);
    HTMLView->setHTML(EmptyDocument);
    MemoView = named(new QPlainTextEdit(PanelPreview), "MemoView");
    MemoView->setReadOnly(true);
    MemoView->hide();
    preview->addWidget(HTMLView);
    preview->addWidget(MemoView);
    PanelPreview->hide();
}

void TFormHTML::fillFontLists()
{
    // Sorted ignoring case and used to fill the combo, so an index into FontNames is also the
    // combo's index, which HtmlEditorCaretMoved relies on.
    FontNames = QFontDatabase::families();
    FontNames.sort(Qt::CaseInsensitive);
    FontCombo->setUpdatesEnabled(false);
    FontCombo->addItems(FontNames);
    // No font or size is selected until the caret first reports a style.
    FontCombo->setCurrentIndex(-1);
    FontCombo->setUpdatesEnabled(true);
    for (const int points : PointSizes)
        FontSizeCombo->addItem(QString::number(points));
    FontSizeCombo->setCurrentIndex(-1);
}

void TFormHTML::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A To field holding a single space is emptied when the window is shown.
    if (EditPara->text() == QLatin1String(" "))
        EditPara->clear();
    // What the mail was opened with, once its body is in the editor.
    if (!m_opened && !event->spontaneous())
        QTimer::singleShot(0, this, [this] {
            // The snapshot waits for the event loop, so content set right after show is part of
            // it; spontaneous shows, such as restoring a minimized window, take none, and once
            // taken it is kept.
            if (!m_opened)
                m_opened = written();
        });
}

void TFormHTML::closeEvent(QCloseEvent *event)
{
    // Asks only when the mail was not sent, a snapshot exists and any of the six fields differs
    // from it; any answer but yes keeps the window open.
    if (!m_sent && m_opened && written() != *m_opened
        && DataModuleMain->ShowMessage(QStringLiteral("¿Descartar el correo? Se perderá lo que ha escrito en él."),
                                       TDataModuleMain::mkConfirmYesNo) != TMessageBox::mrYes) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// 96 pixels per 72 points, half to even: 11 points give 1056 / 72 = 14 rest 48, twice the rest 96
// > 72, so 15 pixels.
int TFormHTML::PointsToPixels(int points)
{
    return divideHalfToEven(points * 96, 72);
}

// The inverse: 15 pixels give 1080 / 96 = 11 rest 24, twice the rest 48 < 96, so 11 points; 40
// pixels give exactly 30.
int TFormHTML::PixelsToPoints(int pixels)
{
    return divideHalfToEven(pixels * 72, 96);
}

// In plain mode the formatting tab is hidden, the plain tab is renamed "Inicio" and made current,
// and the memo replaces the editor; switching back to HTML shows the formatting tab again but
// leaves the plain tab's caption as renamed.
void TFormHTML::SetEditorMode(bool bHTML)
{
    bPlainText = !bHTML;
    TabControlRibbon->setTabVisible(TabControlRibbon->indexOf(dxRibbonEditor), bHTML);
    if (!bHTML) {
        TabControlRibbon->setTabText(TabControlRibbon->indexOf(dxRibbon1TabHTML), QStringLiteral("Inicio"));
        TabControlRibbon->setCurrentWidget(dxRibbon1TabHTML);
    }
    MemoHTML->setVisible(!bHTML);
    HtmlEditor->setVisible(bHTML);
}

QString TFormHTML::GetHTML()
{
    return HtmlEditor->HTML();
}

// Always returns an empty string.
QString TFormHTML::SetHTML(const QString &sText)
{
    HtmlEditor->setHTML(sText);
    return QString();
}

void TFormHTML::AddAttachment(const QString &sFile, bool bStream)
{
    // The visible text is only the file name, while UserRole keeps the full path, with "Stream"
    // put in front when bStream is set; the same file can be added twice.
    auto *item = new QListWidgetItem(QFileInfo(sFile).fileName(), EditAdjunto);
    item->setData(Qt::UserRole, bStream ? QStringLiteral("Stream") + sFile : sFile);
    item->setToolTip(sFile);
}

// The stored values in list order, any "Stream" prefix included; callers join them with ';' for
// sending and for the close snapshot.
QStringList TFormHTML::attachmentPaths() const
{
    QStringList paths;
    for (int i = 0; i < EditAdjunto->count(); ++i)
        paths << EditAdjunto->item(i)->data(Qt::UserRole).toString();
    return paths;
}

void TFormHTML::SetMassiveMode()
{
    // Hides the plain tab, the direct send button and CC/BCC, shows the campaign panel and the
    // fields button, then ActionList1Update applies whatever To already holds.
    bMassiveMode = true;
    TabControlRibbon->setTabVisible(TabControlRibbon->indexOf(dxRibbon1TabHTML), false);
    PanelButtonSend->hide();
    LayoutCC->hide();
    LabelLayoutCC->hide();
    PanelCamp->show();
    dxBarSubItemFields->show();
    ActionList1Update();
}

QString TFormHTML::writtenBody()
{
    // The visible widget holds the body: the memo's text in plain mode or while the HTML source is
    // shown, otherwise the editor's HTML.
    return HtmlEditor->isHidden() ? MemoHTML->toPlainText() : GetHTML();
}

QStringList TFormHTML::written()
{
    QString body;
    try {
        body = writtenBody();
    } catch (const std::runtime_error &) {
        // The editor's page is gone, and the body with it.
    }
    // The six values compared on close: To, CC, BCC, subject, ';'-joined attachments and body.
    return {EditPara->text(), EditCC->text(), EditBCC->text(), EditAsunto->text(),
            attachmentPaths().join(QLatin1Char(';')), body};
}

void TFormHTML::TabControlRibbonChange()
{
    QWidget *tab = TabControlRibbon->currentWidget();
    if (tab == TabItemPreview) {
        // ActionList1Update stored this query on EditPara; without one the preview cannot open and
        // the ribbon goes back to the first tab.
        const QString query = EditPara->property(HelpKeyword).toString();
        if (query.isEmpty()) {
            TabControlRibbon->setCurrentIndex(0);
            return;
        }
        try {
            // Close then Open runs the query again, so the rows are read afresh each time the tab
            // is entered.
            DataModuleMain->SetQuery(pDSPreview, query, this, nullptr, false);
            pDSPreview->Close();
            pDSPreview->Open();
        } catch (...) {
            // The panels stay as they were; the ribbon goes back to its first tab.
            TabControlRibbon->setCurrentIndex(0);
            throw;
        }
        showPreview(true);
        DataSourcePreview->setDataSet(pDSPreview);
        DataSetOpExecute();
        return;
    }
    showPreview(false);
    if (bPlainText || bMassiveMode)
        return;
    // In HTML mode "Sólo texto" is the HTML source: edits made there come back to the editor.
    if (tab == dxRibbon1TabHTML) {
        if (!HtmlEditor->isHidden()) {
            // Entering the source page copies the editor's HTML into the memo as text.
            MemoHTML->setPlainText(GetHTML());
            MemoHTML->show();
            HtmlEditor->hide();
        }
    } else if (HtmlEditor->isHidden()) {
        // Leaving it loads the memo's text back as HTML, so source edits replace the document.
        SetHTML(MemoHTML->toPlainText());
        MemoHTML->hide();
        HtmlEditor->show();
    }
}

// Switches between composing and previewing: the preview shows the read-only header labels and the
// view that fits bPlainText, while composing restores PanelFields and shows the campaign panel
// only in mass mode.
void TFormHTML::showPreview(bool shown)
{
    if (shown) {
        PanelCamp->hide();
        PanelFields->hide();
        HTMLView->setVisible(!bPlainText);
        MemoView->setVisible(bPlainText);
        PanelFieldsPreview->show();
        PanelPreview->show();
        PanelBody->hide();
    } else {
        PanelPreview->hide();
        PanelBody->show();
        PanelFields->show();
        PanelFieldsPreview->hide();
        PanelCamp->setVisible(bMassiveMode);
    }
}

void TFormHTML::FontComboChange()
{
    HtmlEditor->setFontName(FontCombo->currentText());
}

void TFormHTML::FontSizeComboChange()
{
    // Sizes are picked in points and passed in pixels, 12 points as 16 pixels; focus goes back to
    // the editor so typing goes on there.
    HtmlEditor->setFontSize(PointsToPixels(FontSizeCombo->currentText().toInt()));
    HtmlEditor->setFocus();
}

void TFormHTML::ColorComboChange()
{
    HtmlEditor->setColor(ColorCombo->Color());
}

void TFormHTML::BGColorComboChange()
{
    HtmlEditor->setBgColor(BGColorCombo->Color());
}

void TFormHTML::HtmlEditorCaretMoved()
{
    const std::pair<QAction *, THtmlEditor::Command> toggles[] = {
        {HtmlEditHtActionFontBold1, THtmlEditor::Bold}, {HtmlEditHtActionFontItalic1, THtmlEditor::Italic},
        {HtmlEditHtActionFontUnderline1, THtmlEditor::Underline}, {HtmlEditHtActionFontStrikeout1, THtmlEditor::Strikeout},
        {HtmlEditHtActionAlignLeft1, THtmlEditor::AlignLeft}, {HtmlEditHtActionAlignCenter1, THtmlEditor::AlignCenter},
        {HtmlEditHtActionAlignRight1, THtmlEditor::AlignRight}, {HtmlEditHtActionOrderedList1, THtmlEditor::OrderedList},
        {HtmlEditHtActionUnorderedList1, THtmlEditor::UnorderedList}};
    // Each toggle shows whether its command is in effect at the caret.
    for (const auto &[action, command] : toggles)
        action->setChecked(HtmlEditor->commandState(command));
    if (!HtmlEditor->hasCurrentElement())
        return;
    // What follows shows the caret's style; nothing of it is applied back to the text.
    const QSignalBlocker fontBlocker(FontCombo), sizeBlocker(FontSizeCombo), colorBlocker(ColorCombo),
        backgroundBlocker(BGColorCombo);
    const THtmlEditor::TextStyle style = HtmlEditor->textStyle();
    const auto fontIndex = [this](const QString &family) {
        return int(FontNames.indexOf(QRegularExpression(QRegularExpression::escape(family),
                                                        QRegularExpression::CaseInsensitiveOption)));
    };
    // The font combo is refreshed only when it has no selection or its text differs, ignoring
    // case, from the caret's font; an empty font name clears it.
    if (FontCombo->currentIndex() < 0 || FontCombo->currentText().compare(style.fontName, Qt::CaseInsensitive) != 0)
        FontCombo->setCurrentIndex(style.fontName.isEmpty() ? -1 : fontIndex(QLatin1Char('^') + style.fontName + QLatin1Char('$')));
    // When that leaves no selection, the element's own family is tried; QStringList::indexOf with
    // a regular expression needs the whole name to match, here ignoring case.
    if (FontCombo->currentIndex() < 0)
        FontCombo->setCurrentIndex(fontIndex(HtmlEditor->currentElementFontFamily()));
    // An invalid color leaves its combo as it is.
    if (style.color.isValid() && ColorCombo->Color() != style.color)
        ColorCombo->setColor(style.color);
    if (style.bgColor.isValid() && BGColorCombo->Color() != style.bgColor)
        BGColorCombo->setColor(style.bgColor);
    // The caret's pixel size as points, 40 pixels as "30"; a size missing from the list is
    // appended, so the list grows with each new size met.
    const QString points = QString::number(PixelsToPoints(style.fontSize));
    if (FontSizeCombo->currentText() != points || FontSizeCombo->currentIndex() < 0)
        FontSizeCombo->setCurrentIndex(FontSizeCombo->findText(points));
    if (FontSizeCombo->currentIndex() < 0) {
        FontSizeCombo->addItem(points);
        FontSizeCombo->setCurrentIndex(FontSizeCombo->count() - 1);
    }
}

void TFormHTML::ButtonEnviarClick()
{
    DataModuleMain->qLoadMask(QStringLiteral("Enviando"), true);
    LabelAdjuntos->setText(attachmentPaths().join(QLatin1Char(';')));
    // The visible body is sent; in plain mode it goes unchanged.
    QString body = writtenBody();
    // In HTML mode the mail goes as HTML even when the text holds no closing tag.
    if (!bPlainText && !body.contains(QLatin1String("</")))
        body = QStringLiteral("<div>") + body + QStringLiteral("</div>");
    // Attachments travel as one ';'-joined string. If the call throws, m_sent stays false and the
    // window stays open with its content.
    DataModuleMain->SendEmailIndy(EditPara->text(), EditAsunto->text(), body, LabelAdjuntos->text(), EditCC->text(),
                                  EditBCC->text());
    // Set before close so closeEvent lets a sent mail go without asking.
    m_sent = true;
    close();
}

void TFormHTML::EditAdjuntoDblClick()
{
    // Opens the stored path of the chosen attachment, any "Stream" prefix included.
    if (QListWidgetItem *item = EditAdjunto->currentItem())
        DataModuleMain->OpenShellFile(item->data(Qt::UserRole).toString());
}

void TFormHTML::ActionAdjuntoExecute()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Todos los archivos (*.*)"));
    // A cancelled dialog gives an empty name and adds nothing.
    if (!file.isEmpty())
        AddAttachment(file, false);
}

void TFormHTML::ActionImagenExecute()
{
    // With no element under the caret no dialog opens.
    if (!HtmlEditor->hasCurrentElement())
        return;
    // The dialog gets the elements enclosing the caret and is re-parented to the active window
    // like the character dialog.
    auto *dialog = new TAddImageForm(this, HtmlEditor, HtmlEditor->enclosingElements());
    if (QWidget *active = QApplication::activeWindow(); active && active != dialog)
        dialog->setParent(active, dialog->windowFlags());
    dialog->show();
}

void TFormHTML::ActionSeleccionarExecute()
{
    HtmlEditor->selectWord();
}

void TFormHTML::ActionList1Update()
{
    // Outside mass mode nothing changes, so the preview tab stays hidden.
    if (!bMassiveMode)
        return;
    const QString para = EditPara->text();
    // The preview tab and the fields button are offered only while To is not empty.
    TabControlRibbon->setTabVisible(TabControlRibbon->indexOf(TabItemPreview), !para.isEmpty());
    dxBarSubItemFields->setEnabled(!para.isEmpty());
    if (para.isEmpty())
        return;
    if (para != EditPara->property(Hint).toString()) {
        EditPara->setProperty(HelpKeyword, RecipientsQuery(para));
        EditPara->setProperty(Hint, para);
    }
}

// Text that already holds "SELECT " is used as the query as written, anything else is taken as a
// table name after "SELECT * FROM "; the checks look at the upper-cased input, so case does not
// matter.
QString TFormHTML::RecipientsQuery(const QString &sPara)
{
    const QString upper = sPara.toUpper();
    QString query = upper.contains(QLatin1String("SELECT ")) ? sPara : QStringLiteral("SELECT * FROM ") + sPara;
    // A condition in parentheses after a space gets " WHERE " before it when none was written:
    // "Clientes (Pais='ES')" becomes "SELECT * FROM Clientes  WHERE (Pais='ES')". Only the first "
    // (" counts.
    const qsizetype parenthesis = query.indexOf(QLatin1String(" ("));
    if (!upper.contains(QLatin1String(" WHERE ")) && parenthesis >= 0)
        query.insert(parenthesis + 1, QStringLiteral(" WHERE "));
    return query;
}

void TFormHTML::dxBarSubItemFieldsMouseUp()
{
    const QString query = EditPara->property(HelpKeyword).toString();
    if (EditPara->text().isEmpty() || query.isEmpty())
        return;
    // The recipients query runs on DataModuleMain's shared Query only to learn its column names,
    // closing whatever that query had open.
    TFDQuery *columns = DataModuleMain->Query;
    columns->Close();
    columns->setSQL(query);
    columns->Open();
    // The menu is rebuilt on every click, so it lists the current query's columns; deleting the
    // old menu deletes its actions too.
    delete PopupMenuField;
    PopupMenuField = named(new QMenu(this), "PopupMenuField");
    for (const QString &name : columns->GetFieldNames()) {
        // '&' is doubled so a column name shows literally instead of marking a mnemonic; the
        // action's data keeps the real name.
        QAction *item = PopupMenuField->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setData(name);
        connect(item, &QAction::triggered, this, &TFormHTML::MenuItemFieldClick);
    }
    // Kept before the popup takes focus, so MenuItemFieldClick knows whether the subject was being
    // edited.
    m_mergeTarget = QApplication::focusWidget();
    PopupMenuField->popup(dxBarSubItemFields->mapToGlobal(QPoint(0, dxBarSubItemFields->height())));
}

void TFormHTML::MenuItemFieldClick()
{
    const auto *item = qobject_cast<QAction *>(sender());
    if (!item)
        return;
    // Placeholders use the bracket form Merge looks for, column Nombre as "[Nombre]"; the subject
    // gets it at its end, the memo at its cursor when shown, otherwise the editor at its caret.
    const QString field = QLatin1Char('[') + item->data().toString() + QLatin1Char(']');
    if (m_mergeTarget == EditAsunto || EditAsunto->hasFocus())
        EditAsunto->setText(EditAsunto->text() + field);
    else if (!MemoHTML->isHidden())
        MemoHTML->insertPlainText(field);
    else
        HtmlEditor->insertText(field);
}

QString TFormHTML::Merge(TDataSet *pDS, const QString &sText, MergeTarget target)
{
    // A placeholder is a bracketed name holding no other bracket; in "[[Nombre]]" only the inner
    // "[Nombre]" matches.
    static const QRegularExpression mergeField(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QString merged;
    qsizetype copied = 0;
    auto matches = mergeField.globalMatch(sText);
    // copied marks how far sText has gone into the result; each replaced match adds the text
    // before it, then the value.
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        TField *field = nullptr;
        for (TField *candidate : pDS->Fields()->list()) {
            // Names are compared exactly, so case must match; the first field with that name is
            // used.
            if (candidate->FieldName() == match.captured(1)) {
                field = candidate;
                break;
            }
        }
        // An unknown name is skipped without moving copied, so its brackets and name stay in the
        // result as written.
        if (!field)
            continue;
        // In an HTML body the value is escaped, "Ana & Co" becoming "Ana &amp; Co"; in a subject
        // line breaks become spaces to keep it on one line; plain text keeps the value unchanged.
        QString value = field->AsString();
        if (target == mtHtml)
            value = value.toHtmlEscaped();
        else if (target == mtSubject)
            value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        merged += QStringView(sText).mid(copied, match.capturedStart() - copied);
        merged += value;
        copied = match.capturedEnd();
    }
    // The text after the last replaced placeholder, or all of sText when none was replaced.
    merged += QStringView(sText).mid(copied);
    return merged;
}

void TFormHTML::PreviewData(TDataSet *pDS, QString &sSubject, const QString &sBody)
{
    if (!pDS)
        return;
    // Text without '[' holds no placeholder and is used as written.
    if (sSubject.contains(QLatin1Char('[')))
        sSubject = Merge(pDS, sSubject, mtSubject);
    // m_mergedBody is what sendMerged sends, so it must be refreshed for the current row before
    // each send; both views get it and showPreview decides which is seen.
    m_mergedBody = sBody.contains(QLatin1Char('[')) ? Merge(pDS, sBody, bPlainText ? mtText : mtHtml) : sBody;
    HTMLView->setHTML(m_mergedBody);
    MemoView->setPlainText(m_mergedBody);
}

void TFormHTML::DataSetOpExecute()
{
    // The preview follows the current row: position and count, merged subject and body, the row's
    // Email column as recipient, and the attachments, whose full paths go to the tooltip that
    // sendMerged reads.
    dxBarEditPos->setText(QString::number(pDSPreview->RecNo()));
    dxBarStaticCount->setText(DataModuleMain->qLocalize(QStringLiteral(" de "), QString()) + QLatin1Char(' ')
                              + QString::number(pDSPreview->RecordCount()));
    QString subject = EditAsunto->text();
    PreviewData(pDSPreview, subject, writtenBody());
    LabelPara->setText(pDSPreview->FieldByName(QStringLiteral("Email"))->AsString());
    LabelAsunto->setText(subject);
    const QStringList paths = attachmentPaths();
    LabelAdjunto->setText(joinedFileNames(paths, QStringLiteral(", ")));
    LabelAdjunto->setToolTip(paths.join(QLatin1Char(';')));
}

void TFormHTML::ActionFirstExecute()
{
    // Each move refreshes the whole preview for the new row.
    pDSPreview->First();
    DataSetOpExecute();
}

void TFormHTML::ActionAnteriorExecute()
{
    pDSPreview->Prior();
    DataSetOpExecute();
}

void TFormHTML::ActionSiguienteExecute()
{
    pDSPreview->Next();
    DataSetOpExecute();
}

void TFormHTML::ActionUltimoExecute()
{
    pDSPreview->Last();
    DataSetOpExecute();
}

void TFormHTML::sendMerged(const QString &sTo)
{
    // Sends what the preview shows, without CC or BCC, so DataSetOpExecute must have run for the
    // intended row first.
    DataModuleMain->SendEmailIndy(sTo, LabelAsunto->text(), m_mergedBody, LabelAdjunto->toolTip(), QString(), QString());
}

void TFormHTML::dxBarLargeButtonTestMailClick()
{
    DataModuleMain->qLoadMask(QStringLiteral("Enviando"), true);
    // The test mail is the current row's merge sent only to the typed address; the campaign
    // counter does not change.
    sendMerged(cxBarEditItemEmailTest->text());
}

void TFormHTML::ButtonEnviarTodosClick()
{
    if (!pDSPreview || !pDSPreview->Active())
        return;
    // EditNumero text that is not a number counts as 0.
    const int rows = pDSPreview->RecordCount();
    const int alreadySent = EditNumero->text().toInt();
    if (alreadySent >= rows) {
        DataModuleMain->ShowMessage(QStringLiteral("Las %1 filas ya se han enviado (\"Correos enviados:\" %2). "
                                                   "Pulse \"Comenzar de cero\" para enviarlas de nuevo.")
                                        .arg(rows)
                                        .arg(alreadySent));
        return;
    }
    // With 10 rows and 3 already sent, first is 4 and the question names rows 4 to 10, 7 mails.
    const int first = alreadySent + 1;
    if (DataModuleMain->ShowMessage(QStringLiteral("¿Enviar el correo a las filas %1 a %2 (%3 correos)?")
                                        .arg(first)
                                        .arg(rows)
                                        .arg(rows - alreadySent),
                                    TDataModuleMain::mkConfirmYesNo)
        != 6)
        return;
    DataModuleMain->qLoadMask(QStringLiteral("Enviando"), true);
    // Each row's mail is sent once the previous one was accepted; the first refusal ends the mailing, and
    // "Correos enviados:" counts the rows sent, so that the next mailing goes on from the row that failed.
    pDSPreview->setRecNo(first);
    // sent counts the rows done, earlier mailings included; the record number starts at 1, so row
    // first is the one after the last sent.
    int sent = alreadySent;
    QString failure;
    // If row 6 fails in that example, sent stays 5, EditNumero shows 5, and the report says 2
    // mails went (rows 4 to 5) and rows 6 to 10 did not.
    while (sent < rows) {
        try {
            DataSetOpExecute();
            sendMerged(LabelPara->text());
        } catch (const std::exception &error) {
            failure = QStringLiteral("La fila %1 (%2) no se ha enviado: %3")
                          .arg(sent + 1)
                          .arg(LabelPara->text(), QString::fromUtf8(error.what()));
            break;
        }
        ++sent;
        EditNumero->setText(QString::number(sent));
        // Repaints the counter and the mask between mails while user input stays held back.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        pDSPreview->Next();
    }
    QString report = sent > alreadySent ? QStringLiteral("Se han enviado %1 correos (filas %2 a %3).")
                                              .arg(sent - alreadySent)
                                              .arg(first)
                                              .arg(sent)
                                        : QStringLiteral("No se ha enviado ningún correo.");
    if (!failure.isEmpty()) {
        report += QLatin1Char('\n') + failure + QLatin1Char('\n')
                  + QStringLiteral("Las filas %1 a %2 no se han enviado. Pulse \"Enviar a todos\" para seguir por la fila %1.")
                        .arg(sent + 1)
                        .arg(rows);
    }
    DataModuleMain->ShowMessage(report);
}

void TFormHTML::cxButtonResetClick()
{
    // Back to 0, so the next mailing starts at the first row.
    EditNumero->setText(QStringLiteral("0"));
}

void TFormHTML::SpeedButton5Click()
{
    MemoHTML->paste();
}

void TFormHTML::SpeedButton6Click()
{
    MemoHTML->clear();
}

void TFormHTML::SpeedButton20Click()
{
    // Open and save on the plain page work only in plain mode; in HTML mode, where that page shows
    // the source, they do nothing.
    if (bPlainText)
        browseTextFile(false);
}

void TFormHTML::SpeedButton21Click()
{
    if (bPlainText)
        browseTextFile(true);
}

void TFormHTML::SpeedButton23Click()
{
    MemoHTML->copy();
}

void TFormHTML::SpeedButton24Click()
{
    MemoHTML->cut();
}

void TFormHTML::SpeedButton27Click()
{
    MemoHTML->undo();
}

void TFormHTML::browseTextFile(bool save)
{
    QFileDialog dialog(this, save ? QStringLiteral("Guardar") : QStringLiteral("Abrir"), QString(),
                       QStringLiteral("Archivos de texto (*.txt)"));
    dialog.setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without a suffix gets ".txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString name = dialog.selectedFiles().constFirst();
    // Text mode converts line endings; read and write errors are thrown by readFile and writeFile.
    if (save)
        writeFile(name, MemoHTML->toPlainText(), QIODevice::Text);
    else
        MemoHTML->setPlainText(readFile(name, QIODevice::Text));
}

void TFormHTML::browseHtmlFile(bool save)
{
    const QString filter = QStringLiteral("Páginas HTML (*.html *.htm);;Todos los archivos (*)");
    if (save) {
        const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar"), QString(), filter);
        if (name.isEmpty())
            return;
        // The HTML is written as UTF-8 with no line-ending change, and the file becomes the target
        // of later Ctrl+S saves.
        writeFile(name, GetHTML(), {});
        m_htmlFile = name;
        return;
    }
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), QString(), filter);
    if (name.isEmpty())
        return;
    // Opening replaces the editor content without asking and makes the file the save target.
    SetHTML(readFile(name, {}));
    m_htmlFile = name;
}

void TFormHTML::saveHtmlFile()
{
    // Ctrl+S asks for a name only until an HTML file has been opened or saved.
    if (m_htmlFile.isEmpty())
        browseHtmlFile(true);
    else
        writeFile(m_htmlFile, GetHTML(), {});
}

void TFormHTML::pasteImage()
{
    const QImage image = QGuiApplication::clipboard()->image();
    // Nothing happens when the clipboard holds no picture.
    if (image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded as PNG in memory and embedded as a base64 data URI, so the mail
    // carries it without a separate file.
    image.save(&buffer, "PNG");
    HtmlEditor->insertImage(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()), QString(), 0, 0);
}
