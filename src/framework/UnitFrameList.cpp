/*
 * Runs a list window that shows one table's rows in a grid, where they can be searched, filtered,
 * sorted and exported from a toolbar, and hands one row at a time to a separate record window to
 * create, change, copy or delete it. The grid reads QueryMaster. An action copies the current row
 * into ClientDataSetMaster, which holds just that one row for the record window. qApplyUpdates
 * writes that row to the cloud, mirrors it into QueryMaster only after the cloud accepts it, and
 * offers it again when the write is refused. A script compiled per class hears data changes
 * through a short timer and is given the window's datasets by name. Several timers hold work back
 * until creation, a write or a record action has finished.
 */
#include "UnitFrameList.h"

#include "CloudError.h"
#include "CloudNames.h"
#include "CloudValueConverter.h"
#include "DataError.h"
#include "FieldProperties.h"
#include "ListFilterText.h"
#include "RelatedComponentsBuilder.h"
#include "TBindSourceDB.h"
#include "TButton.h"
#include "TControlAlign.h"
#include "TDataControl.h"
#include "TFDTable.h"
#include "TMessageBox.h"
#include "TField.h"
#include "TFields.h"
#include "ScriptEngine.h"
#include "TQScript.h"
#include "TRectangle.h"
#include "TSpeedButton.h"
#include "TStringList.h"
#include "TToolBar.h"
#include "TagObject.h"
#include "TwwEdit.h"
#include "TwwListBox.h"
#include "TImageList.h"
#include "UnitDataModuleMain.h"
#include "UnitQDBForm.h"

#include <optional>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The comma expression runs during static initialization, so TQDBFormList is registered through
// RegisterClass before any window is made.
const bool Registered = (TQDBFormList::RegisterClass<TQDBFormList>(), true);

// How often a close asked for during a script run is tried again until the run has unwound.
constexpr int CloseAfterRunMsecs = 50;
// How often a list in the middle of something looks again whether it can show rows pulled meanwhile.
constexpr int PulledRowsRetryMs = 200;

// Images of the navigation image list.
constexpr int ImageCrear = 0, ImageModificar = 1, ImageEliminar = 2, ImageCopiar = 3, ImageRefrescar = 4,
              ImageSeleccionar = 5, ImageExportar = 6, ImageFiltrar = 7, ImageConfigurar = 8;

// A QTimer repeats until it is stopped, so each handler meant to run once stops its own timer
// first. The owner parents the timer and deletes it with the window.
QTimer *makeTimer(QObject *owner, const char *name, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

// Every toolbar button takes its icon from the data module's 32x32 navigation image list and shows
// its text under the icon. imageIndex is one of the Image constants above.
TSpeedButton *makeButton(const QString &text, const QString &hint, int imageIndex)
{
    auto *button = new TSpeedButton;
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setImages(DataModuleMain->cxImageListNav32x32);
    button->setImageIndex(imageIndex);
    return button;
}

// The table that follows FROM in a SELECT text.
QString tableOf(const QString &sql)
{
    // The pattern is static, so it is compiled only once. It captures the first run of characters
    // after FROM, up to a space or a semicolon, ignoring case: "select * from ITEMS where x=1;"
    // gives "ITEMS", and text with no FROM gives an empty string.
    static const QRegularExpression from(
        QStringLiteral("\\bFROM\\s+([^\\s;]+)"), QRegularExpression::CaseInsensitiveOption);
    return from.match(sql).captured(1);
}

// The column chooser is never narrower than this, however short its titles are.
constexpr int ColumnChooserWidth = 140;

// Columns the filter field list and the column chooser leave out.
bool isServiceColumn(const QString &fieldName)
{
    return fieldName == CloudNames::PartitionKey || fieldName == CloudNames::RowKey
           || fieldName == CloudNames::Timestamp;
}

// Sort arrows of the data module's button images.
constexpr int ImageSortDescending = 13, ImageSortAscending = 14;

// Export menu items: format word, save dialog filter and the grid's export.
struct ExportFormat {
    const char *name;
    const char *text;
    const char *filter;
    GridExportWriter::Format format;
};
// The rows follow the order of the four QAction pointers filled in buildExportMenu, which walks
// the first four rows by index. name is the objectName that MenuItemHTMLClick matches to pick the
// format.
constexpr ExportFormat ExportFormats[] = {{"MenuItemHTML", "HTML", "HTML (.html) (*.html)", GridExportWriter::Format::Html},
                                          {"MenuItemXLS", "Excel", "MS Excel (.slk) (*.slk)", GridExportWriter::Format::Sylk},
                                          {"MenuItemTxt", "Texto", "Texto (.txt) (*.txt)", GridExportWriter::Format::Text},
                                          {"MenuItemXML", "XML", "XML (.xml) (*.xml)", GridExportWriter::Format::Xml}};

// Whether the record window shows a control in which the key field is typed.
bool keyTypedIn(const QWidget *recordWindow, const QString &keyField)
{
    if (!recordWindow)
        return false;
    // Only data-aware controls that are visible within the record window count, and field names
    // compare without regard to case. A hidden control bound to the key field is therefore not a
    // place to type it.
    for (const QWidget *control : recordWindow->findChildren<QWidget *>()) {
        const auto *bound = dynamic_cast<const TDataControl *>(control);
        if (bound && control->isVisibleTo(recordWindow) && bound->DataField().compare(keyField, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool fieldsDiffer(const TField *master, const TField *client)
{
    // A blob compares by nullness and then by its raw bytes. Every other type compares by its
    // string form.
    if (master->DataType() == TFieldType::ftBlob || client->DataType() == TFieldType::ftBlob)
        return master->IsNull() != client->IsNull() || master->AsBytes() != client->AsBytes();
    return master->AsString() != client->AsString();
}
}

TQDBFormList::TQDBFormList(QWidget *AOwner) : TForm(AOwner)
{
    // The window stays above other windows and opens centred on the primary screen's available
    // area. Without a primary screen it keeps its default position.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(800, 500);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // buildLayout must run first, because buildActions adds buttons to ToolBarNav and connects to
    // QueryMaster, and both are created there.
    buildLayout();
    buildActions();
}

// PanelContainer is deleted explicitly so that it goes with the window even when it is parented
// elsewhere, where this window's own child cleanup would not reach it.
TQDBFormList::~TQDBFormList()
{
    // The data source announces the edit buffer's destruction, which comes after this part of the window.
    disconnect(DataSourceMaster, nullptr, this, nullptr);
    // The panel is the window's even while it lives in a tab.
    delete PanelContainer;
}

void TQDBFormList::buildLayout()
{
    // PanelContainer is the window's only direct child and holds everything else, so it can be
    // moved as one piece. The event filter installed at the end watches for such a move.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PanelContainer = new QWidget(this);
    PanelContainer->setObjectName(QStringLiteral("PanelContainer"));
    outer->addWidget(PanelContainer);
    auto *panel = new QVBoxLayout(PanelContainer);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    UniPanelLogo = new QWidget;
    UniPanelLogo->setObjectName(QStringLiteral("UniPanelLogo"));
    UniPanelLogo->setFixedHeight(80);
    ImageFondo = new TRectangle(UniPanelLogo);
    ImageFondo->setObjectName(QStringLiteral("ImageFondo"));
    ImageFondo->setGradientStartColor(Qt::white);
    ImageFondo->setGradientStopColor(QColor(0xF3, 0xF3, 0xF3));
    TControlAlign::AlignClient(ImageFondo);
    UniImageLogo = new QLabel(UniPanelLogo);
    UniImageLogo->setObjectName(QStringLiteral("UniImageLogo"));
    UniImageLogo->setScaledContents(true);
    UniImageLogo->setGeometry(0, 0, 180, 80);
    UniImageLogo->setFixedWidth(180);
    // Anchored left, top and bottom, so the 180-pixel logo keeps its width and stretches with the
    // banner's height.
    TControlAlign::SetAnchors(UniImageLogo, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
    LabelInfo = new QLabel(UniPanelLogo);
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LabelInfo->move(190, 24);
    panel->addWidget(UniPanelLogo);

    ToolBarNav = new TToolBar;
    ToolBarNav->setObjectName(QStringLiteral("ToolBarNav"));
    ToolBarNav->setFixedHeight(65);
    panel->addWidget(ToolBarNav);

    wwSearchBox = new TwwEdit;
    wwSearchBox->setObjectName(QStringLiteral("wwSearchBox"));
    wwSearchBox->setPlaceholderText(QStringLiteral(" Buscar..."));
    panel->addWidget(wwSearchBox);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    wwDataGrid = new TwwDataGrid;
    wwDataGrid->setObjectName(QStringLiteral("wwDataGrid"));
    // The selection gets a light highlight, and highlighted text keeps the normal text colour, so
    // selected rows stay readable.
    QPalette selection = wwDataGrid->palette();
    selection.setColor(QPalette::Highlight, QColor(0xE2, 0xEF, 0xF8));
    selection.setColor(QPalette::HighlightedText, selection.color(QPalette::Text));
    wwDataGrid->setPalette(selection);
    middle->addWidget(wwDataGrid);
    wwListBoxColumns = new TwwListBox;
    wwListBoxColumns->setObjectName(QStringLiteral("wwListBoxColumns"));
    wwListBoxColumns->setFixedWidth(ColumnChooserWidth);
    wwListBoxColumns->hide();
    middle->addWidget(wwListBoxColumns);
    panel->addLayout(middle);

    PanelFiltrar = new QWidget;
    PanelFiltrar->setObjectName(QStringLiteral("PanelFiltrar"));
    PanelFiltrar->setFixedHeight(61);
    PanelFiltrar->hide();
    panel->addWidget(PanelFiltrar);
    buildFilterPanel();

    // QueryMaster reads the local database and feeds the grid through BindSourceDB.
    // ClientDataSetMaster, made below, is the separate in-memory row that the record window edits.
    QueryMaster = new TFDQuery(this);
    QueryMaster->setObjectName(QStringLiteral("QueryMaster"));
    QueryMaster->setConnection(DataModuleMain->FDConnectionLocal);
    connect(QueryMaster, &TDataSet::BeforeOpen, this, [this](TDataSet *DataSet) { QueryMasterBeforeOpen(DataSet); });
    BindSourceDB = new TBindSourceDB(this);
    BindSourceDB->setObjectName(QStringLiteral("BindSourceDB"));
    BindSourceDB->setDataSet(QueryMaster);
    wwDataGrid->setDataSource(BindSourceDB);

    ClientDataSetMaster = new TClientDataSet(this);
    ClientDataSetMaster->setObjectName(QStringLiteral("ClientDataSetMaster"));
    connect(ClientDataSetMaster, &TDataSet::OnNewRecord, this,
        [this](TDataSet *DataSet) { ClientDataSetMasterNewRecord(DataSet); });
    BindSourceDBMaster = new TBindSourceDB(this);
    BindSourceDBMaster->setObjectName(QStringLiteral("BindSourceDBMaster"));
    BindSourceDBMaster->setDataSet(ClientDataSetMaster);
    DataSourceMaster = new TDataSource(this);
    DataSourceMaster->setObjectName(QStringLiteral("DataSourceMaster"));
    DataSourceMaster->setDataSet(ClientDataSetMaster);
    // DataSourceMaster's DataChange carries field changes of the edited row to
    // DataSourceMasterDataChange, which passes them on to the script.
    connect(DataSourceMaster, &TDataSource::DataChange, this,
        [this](TField *Field) { DataSourceMasterDataChange(DataSourceMaster, Field); });

    // Both 10 ms timers push work to the event loop. TimerAfterCreate runs once after FormCreate
    // returns, and TimerDataChanged gathers a burst of data changes into a single script call.
    TimerAfterCreate = makeTimer(this, "TimerAfterCreate", 10);
    connect(TimerAfterCreate, &QTimer::timeout, this, [this] { TimerAfterCreateTimer(TimerAfterCreate); });
    TimerDataChanged = makeTimer(this, "TimerDataChanged", 10);
    connect(TimerDataChanged, &QTimer::timeout, this, [this] { TimerDataChangedTimer(TimerDataChanged); });
    // The search runs 750 ms after the last keystroke. Each keystroke restarts the wait, so a word
    // typed quickly causes only one query.
    TimerDelaySearch = makeTimer(this, "TimerDelaySearch", 750);
    connect(TimerDelaySearch, &QTimer::timeout, this,
        [this] { DataModuleMain->RunReported([this] { TimerDelaySearchTimer(TimerDelaySearch); }); });
    // textEdited fires only for the user's own edits and not for setText, so filling the box from
    // code starts no search.
    connect(wwSearchBox, &QLineEdit::textEdited, this, [this] { wwSearchBoxTyping(wwSearchBox); });
    wwListBoxColumns->OnItemControlClick = [this](QObject *Sender, int Row) {
        // The handler runs inside RunReported, like the grid's double click below, so a failure
        // while a column is shown or hidden is reported there.
        DataModuleMain->RunReported([&] { wwListBoxColumnsItemControlClick(Sender, Row); });
    };
    connect(wwDataGrid, &QAbstractItemView::doubleClicked, this,
        [this] { DataModuleMain->RunReported([this] { wwDataGridDblClick(wwDataGrid); }); });
    PanelContainer->installEventFilter(this);
    // TimerFree deletes a hidden stay-on-top list a moment after it closes (see FormClose).
    TimerFree = makeTimer(this, "TimerFree", 10);
    connect(TimerFree, &QTimer::timeout, this, [this] { TimerFreeTimer(TimerFree); });
}

void TQDBFormList::buildFilterPanel()
{
    auto *row = new QHBoxLayout(PanelFiltrar);
    row->setContentsMargins(8, 8, 8, 8);
    Label1 = new QLabel(QStringLiteral("Filtrar:"));
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBoxField = new QComboBox;
    ComboBoxField->setObjectName(QStringLiteral("ComboBoxField"));
    ComboBoxField->setMinimumWidth(160);
    ComboBoxField->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboBoxFilterSymbolText = new QComboBox;
    ComboBoxFilterSymbolText->setObjectName(QStringLiteral("ComboBoxFilterSymbolText"));
    ComboBoxFilterSymbolText->addItems(ListFilterText::OperatorWords());
    // The symbol combo stays hidden and follows the visible word combo by index, so each word is
    // paired with the operator at the same position in ListFilterText's two lists.
    ComboBoxFilterSymbol = new QComboBox(PanelFiltrar);
    ComboBoxFilterSymbol->setObjectName(QStringLiteral("ComboBoxFilterSymbol"));
    ComboBoxFilterSymbol->addItems(ListFilterText::Operators());
    ComboBoxFilterSymbol->hide();
    connect(ComboBoxFilterSymbolText, &QComboBox::currentIndexChanged, ComboBoxFilterSymbol,
        &QComboBox::setCurrentIndex);
    EditValue = new TwwEdit;
    EditValue->setObjectName(QStringLiteral("EditValue"));
    ButtonFilterOk = new TButton;
    ButtonFilterOk->setObjectName(QStringLiteral("ButtonFilterOk"));
    ButtonFilterOk->setText(QStringLiteral("Ok"));
    connect(ButtonFilterOk, &QPushButton::clicked, this,
        [this] { DataModuleMain->RunReported([this] { ButtonFilterOkClick(ButtonFilterOk); }); });
    ButtonFilterCancel = new TButton;
    ButtonFilterCancel->setObjectName(QStringLiteral("ButtonFilterCancel"));
    ButtonFilterCancel->setText(QStringLiteral("Quitar"));
    connect(ButtonFilterCancel, &QPushButton::clicked, this,
        [this] { DataModuleMain->RunReported([this] { ButtonFilterCancelClick(ButtonFilterCancel); }); });
    row->addWidget(Label1);
    row->addWidget(ComboBoxField);
    row->addWidget(ComboBoxFilterSymbolText);
    row->addWidget(EditValue, 1);
    row->addWidget(ButtonFilterOk);
    row->addWidget(ButtonFilterCancel);
}

void TQDBFormList::buildExportMenu()
{
    PopupMenuExport = new QMenu(this);
    PopupMenuExport->setObjectName(QStringLiteral("PopupMenuExport"));
    // Pointers to the members let one loop both create each item and store it in its member. The
    // four entries match the order of ExportFormats.
    QAction **items[] = {&MenuItemHTML, &MenuItemXLS, &MenuItemTxt, &MenuItemXML};
    for (int i = 0; i < 4; ++i) {
        QAction *item = PopupMenuExport->addAction(QString::fromUtf8(ExportFormats[i].text));
        item->setObjectName(QLatin1String(ExportFormats[i].name));
        // Every item calls MenuItemHTMLClick with itself as the sender, and that method picks the
        // format from the item's objectName.
        connect(item, &QAction::triggered, this,
            [this, item] { DataModuleMain->RunReported([this, item] { MenuItemHTMLClick(item); }); });
        *items[i] = item;
    }
    // The menu opens when the button is pressed, not when it is released.
    connect(SpeedButtonExportar, &QToolButton::pressed, this, [this] { SpeedButtonExportarMouseUp(SpeedButtonExportar); });
}

QAction *TQDBFormList::addAction(const char *name, const QString &text, const QString &hint, int imageIndex)
{
    // Each action gets a toolbar button. Clicking the button triggers the action, and the action's
    // changed signal copies its enabled and visible state onto the button, so code needs to set
    // only the action.
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    TSpeedButton *button = makeButton(text, hint, imageIndex);
    ToolBarNav->AddButton(button);
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] {
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    });
    ActionList1.append(action);
    return action;
}

void TQDBFormList::buildActions()
{
    // The image indices come from the navigation constants above. DataSetCopy is the one action
    // with an empty tooltip.
    DataSetInsert1 = addAction("DataSetInsert1", QStringLiteral("Crear"), QStringLiteral("Crear"), ImageCrear);
    DataSetEdit1 = addAction("DataSetEdit1", QStringLiteral("Modificar"), QStringLiteral("Modificar"), ImageModificar);
    DataSetDelete1 = addAction("DataSetDelete1", QStringLiteral("Eliminar"), QStringLiteral("Eliminar"), ImageEliminar);
    DataSetCopy = addAction("DataSetCopy", QStringLiteral("Copiar"), QString(), ImageCopiar);
    ActionRefrescar
        = addAction("ActionRefrescar", QStringLiteral("Refrescar"), QStringLiteral("Ver todos"), ImageRefrescar);
    ActionSeleccionar = addAction(
        "ActionSeleccionar", QStringLiteral("Seleccionar"), QStringLiteral("Seleccionar"), ImageSeleccionar);
    // The selection pop-up enables and shows "Seleccionar".
    ActionSeleccionar->setEnabled(false);
    ActionSeleccionar->setVisible(false);

    // Exportar, Filtrar and Configurar are plain buttons with no action behind them, so
    // updateActions enables Exportar directly. Filtrar and Configurar are added with AddButton's
    // second argument set to true.
    SpeedButtonExportar = makeButton(QStringLiteral("Exportar"), QStringLiteral("Exportar"), ImageExportar);
    SpeedButtonExportar->setObjectName(QStringLiteral("SpeedButtonExportar"));
    ToolBarNav->AddButton(SpeedButtonExportar);
    buildExportMenu();
    SpeedButtonFiltrar = makeButton(QString(), QStringLiteral("Seleccionar"), ImageFiltrar);
    SpeedButtonFiltrar->setObjectName(QStringLiteral("SpeedButtonFiltrar"));
    ToolBarNav->AddButton(SpeedButtonFiltrar, true);
    connect(SpeedButtonFiltrar, &QToolButton::clicked, this, [this] { SpeedButtonFiltrarClick(SpeedButtonFiltrar); });
    SpeedButtonConfigurar = makeButton(QString(), QStringLiteral("Seleccionar"), ImageConfigurar);
    SpeedButtonConfigurar->setObjectName(QStringLiteral("SpeedButtonConfigurar"));
    ToolBarNav->AddButton(SpeedButtonConfigurar, true);
    connect(SpeedButtonConfigurar, &QToolButton::clicked, this,
        [this] { DataModuleMain->RunReported([this] { SpeedButtonConfigurarClick(SpeedButtonConfigurar); }); });

    // Each action runs ActionList1Execute before its own handler, both inside one RunReported
    // call, so qLoadMask is called ahead of every action.
    const auto handle = [this](QAction *action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [this, action, handler] {
            DataModuleMain->RunReported([&] {
                ActionList1Execute(action);
                handler();
            });
        });
    };
    handle(DataSetInsert1, [this] { DataSetAction(QStringLiteral("INSERT")); });
    handle(DataSetEdit1, [this] { DataSetAction(QStringLiteral("UPDATE")); });
    handle(DataSetDelete1, [this] { DataSetAction(QStringLiteral("DELETE")); });
    handle(DataSetCopy, [this] { DataSetAction(QStringLiteral("COPY")); });
    handle(ActionRefrescar, [this] { ActionRefrescarExecute(ActionRefrescar); });
    handle(ActionSeleccionar, [this] { ActionSeleccionarExecute(ActionSeleccionar); });

    // updateActions runs again when bEnabledActions changes, when QueryMaster changes state and
    // when its records change. It also runs once now to set the initial state.
    connect(this, &TQDBFormList::bEnabledActionsChanged, this, &TQDBFormList::updateActions);
    connect(QueryMaster, &TDataSet::StateChanged, this, &TQDBFormList::updateActions);
    connect(QueryMaster, &TDataSet::RecordsChanged, this, &TQDBFormList::updateActions);
    updateActions();
}

void TQDBFormList::updateActions()
{
    // Worked cases, with bEnabledActions set. An open query with no rows and edit rights enables
    // only Crear. With rows it enables Crear, Modificar, Copiar, Eliminar and Exportar. With bEdit
    // false, Exportar is the only one of these five that can be enabled.
    const bool open = QueryMaster->Active();
    const bool rows = open && !QueryMaster->IsEmpty();
    // Read-only access (the template account's) changes no row.
    const bool writable = bEnabledActions && DataModuleMain->bEdit;
    DataSetInsert1->setEnabled(writable && open);
    DataSetEdit1->setEnabled(writable && rows);
    DataSetCopy->setEnabled(writable && rows);
    SpeedButtonExportar->setEnabled(bEnabledActions && rows);
    DataSetDelete1->setEnabled(writable && rows);
    ActionSeleccionarUpdate(ActionSeleccionar);
}

bool TQDBFormList::eventFilter(QObject *watched, QEvent *event)
{
    // Moved into a tab or back: the selection pop-up mode may have changed.
    if (watched == PanelContainer && event->type() == QEvent::ParentChange)
        updateActions();
    // The event is never consumed here; it always goes on to TForm's filter.
    return TForm::eventFilter(watched, event);
}

QList<QWidget *> TQDBFormList::PlacedElsewhere() const
{
    // The panel counts as placed elsewhere only while this window is not its ancestor. Otherwise
    // the list is empty.
    if (PanelContainer && !isAncestorOf(PanelContainer))
        return {PanelContainer};
    return {};
}

void TQDBFormList::FormCreate(QObject *Sender)
{
    TForm::FormCreate(Sender);
    DataModuleMain->qLoadMask(QString(), true);
    // sSQLEdit is a plain SELECT over the table of sSQL, used for the empty probe below and for
    // searches. For example, "SELECT A, B FROM ITEMS ORDER BY A" gives "SELECT * FROM ITEMS".
    sSQLEdit = QStringLiteral("SELECT * FROM ") + tableOf(sSQL);
    // Set through the property system rather than by assigning the member. updateActions reads
    // bEnabledActions to enable every toolbar action.
    setProperty("bEnabledActions", true);

    // Controls stay detached while the query is probed and the rows are loaded. They are attached
    // again on both the normal path and the throwing path.
    QueryMaster->DisableControls();
    try {
        // RowKey=NULL is never true in SQL, so this open returns the table's columns with no rows.
        // ClientDataSetMaster takes its field definitions from them.
        QueryMaster->Open(sSQLEdit + QStringLiteral(" WHERE RowKey=NULL "));
        ClientDataSetMaster->SetFieldDefs(QueryMaster->FieldDefs());
        ClientDataSetMaster->CreateDataSet();
        // Refrescar then loads the real rows through sSQL.
        ActionRefrescar->trigger();
    } catch (...) {
        QueryMaster->EnableControls();
        throw;
    }
    QueryMaster->EnableControls();

    // Column titles, widths and order come from the field definitions first. The saved grid layout
    // and the main settings are then applied over them.
    applyFieldDefinitionColumns();
    DataModuleMain->SetGridLayout(this, QString::fromLatin1(metaObject()->className()), false);
    DataModuleMain->SetMainConfig(this);
    wireTools();
    LabelInfo->setText(windowTitle());
    LabelInfo->adjustSize();
    // The record window builds its related components for sTabla against DataSourceMaster, the
    // edited row.
    if (pFormEdit)
        pFormEdit->CreateRelatedComponents(sTabla, DataSourceMaster);
    // The rest of the setup waits for TimerAfterCreate, so it runs after creation has returned.
    TimerAfterCreate->start();
    resize(800, 400);

    if (QueryMaster->Filter().isEmpty()) {
        PanelFiltrar->hide();
        return;
    }
    try {
        QueryMaster->setFiltered(true);
    } catch (const std::exception &error) {
        // A saved filter that no longer fits the table is dropped, so that it is not saved again.
        QueryMaster->setFilter(QString());
        PanelFiltrar->hide();
        DataModuleMain->ShowMessage(
            QStringLiteral("No se puede aplicar el filtro guardado: %1").arg(QString::fromUtf8(error.what())),
            TDataModuleMain::mkError);
        return;
    }
    // The panel is hidden first so that the toggle in SpeedButtonFiltrarClick shows it and fills
    // it from the filter in force.
    PanelFiltrar->hide();
    SpeedButtonFiltrarClick(this);
}

void TQDBFormList::wireTools()
{
    // The mouse-up and value-edit hooks run inside RunReported because their handlers can throw: a
    // sort through setIndexFieldNames, or a filter rethrowing DataError.
    wwDataGrid->OnKeyDown = [this](QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift) {
        wwDataGridBeforeKeyDown(Sender, Key, KeyChar, Shift);
    };
    wwDataGrid->OnMouseMove = [this](QObject *Sender, Qt::MouseButtons Buttons, const QPoint &Point) {
        wwDataGridMouseMove(Sender, Buttons, Point);
    };
    wwDataGrid->OnMouseUp = [this](QObject *Sender, Qt::MouseButton Button, const QPoint &Point) {
        DataModuleMain->RunReported([&] { wwDataGridMouseUp(Sender, Button, Point); });
    };
    wwDataGrid->OnCustomAfterDrawCell = [this](QObject *Sender, TwwCustomDrawCellAttributes &CellAttributes) {
        wwDataGridCustomAfterDrawCell(Sender, CellAttributes);
    };
    EditValue->OnKeyDown = [this](QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift) {
        DataModuleMain->RunReported([&] { EditValueKeyDown(Sender, Key, KeyChar, Shift); });
    };
}

void TQDBFormList::applyFieldDefinitionColumns()
{
    // Uses the data module's shared Query, which is closed before and after, to read each field
    // definition row of sTabla: Campo, Etiqueta and Propiedades.
    TFDQuery *query = DataModuleMain->Query;
    query->Close();
    query->setSQL(RelatedComponentsBuilder::DefinitionsSql);
    query->SetParam(QStringLiteral("Tabla"), sTabla);
    query->Open();
    wwDataGrid->BeginUpdate();
    // The grid's columns for the table's fields become its own, so that the user's fields join them.
    wwDataGrid->KeepFieldColumns();
    TField *campo = query->FieldByName(QStringLiteral("Campo"));
    TField *etiqueta = query->FieldByName(QStringLiteral("Etiqueta"));
    TField *propiedades = query->FieldByName(QStringLiteral("Propiedades"));
    for (query->First(); !query->Eof(); query->Next()) {
        // Propiedades is parsed as properties separated by CRLF. Width and Index are applied only
        // when they are positive.
        const FieldProperties properties(propiedades->AsString(), FieldProperties::LineBreaks::CrLf);
        TwwColumn *column = wwDataGrid->ColumnByFieldName(campo->AsString());
        // A defined field that the grid has no column for gets a new column.
        if (!column)
            column = wwDataGrid->AddColumn(campo->AsString());
        column->setTitle(etiqueta->AsString());
        if (const int width = properties.integer(QStringLiteral("Width")); width > 0)
            column->setWidth(width);
        // The target position is clamped to the last column: Index 9 in a grid of 5 columns moves
        // the column to position 4.
        if (const int index = properties.integer(QStringLiteral("Index")); index > 0)
            wwDataGrid->MoveColumn(wwDataGrid->ColumnIndex(column), qMin(index, wwDataGrid->ColumnCount() - 1));
    }
    wwDataGrid->EndUpdate();
    query->Close();
}

void TQDBFormList::FormClose(QObject *Sender, TCloseAction &Action)
{
    // The checks below decide Action in this order: a running script, then an open record, then a
    // normal close.
    TForm::FormClose(Sender, Action);
    // Freeing the window would pull its objects from under the running script: the run is stopped
    // ("Script detenido") and the window closes once the run has unwound.
    if (qScript && qScript->IsRunning()) {
        // caNone keeps the window. The single shot tries close() again after 50 ms, and each try
        // repeats this check until the run has ended.
        Action = caNone;
        qScript->FS()->requestStop();
        QTimer::singleShot(CloseAfterRunMsecs, this, [this] { close(); });
        return;
    }
    // The record window goes with the list: while it holds a row, the list stays open.
    if (recordOpen()) {
        // The list stays open, its record window is brought to the front so the user can finish it
        // there, and a message names the list.
        Action = caNone;
        if (pFormEdit) {
            pFormEdit->raise();
            pFormEdit->activateWindow();
        }
        DataModuleMain->ShowMessage(QStringLiteral(
            "Hay un registro abierto en «%1». Pulse «Aceptar» o «Cancelar» en su ficha antes de cerrar la lista.")
                                        .arg(windowTitle()));
        return;
    }
    // The grid layout is stored under the class name, the same key FormCreate passes with false,
    // so the next list of this class finds it.
    DataModuleMain->RunReported(
        [this] { DataModuleMain->SetGridLayout(this, QString::fromLatin1(metaObject()->className()), true); });
    // A stay-on-top list, the mode in which Seleccionar appears, only hides now and is deleted
    // shortly after from TimerFree's handler. Any other list is freed by the close itself.
    if (StayOnTop()) {
        Action = caHide;
        TimerFree->start();
    } else {
        Action = caFree;
    }
}

bool TQDBFormList::recordOpen() const
{
    // A record counts as open while the window's Tag holds a record mode, which DataSetAction sets
    // and qApplyUpdates clears, or while the record window is visible.
    return RecordMode(Tag()) != RecordMode::None || (pFormEdit && pFormEdit->isVisible());
}

void TQDBFormList::TimerFreeTimer(QObject *)
{
    TimerFree->stop();
    // deleteLater waits for the event loop, so the hide started by FormClose is over before the
    // window is destroyed.
    deleteLater();
}

void TQDBFormList::TimerAfterCreateTimer(QObject *)
{
    TimerAfterCreate->stop();
    // The record window becomes a child of this list while keeping its own window flags, so it
    // stays a separate window that goes with the list.
    if (pFormEdit && pFormEdit->parentWidget() != this)
        pFormEdit->setParent(this, pFormEdit->windowFlags());
    // Each step runs in its own RunReported call, so a failed script load still lets the field
    // definitions be queried.
    DataModuleMain->RunReported([this] { CompileScript(); });
    // Field definitions added on other devices reach the lists and record windows opened afterwards.
    DataModuleMain->RunReported([this] {
        DataModuleMain->QueryEntities(QStringLiteral("CAMPOS"), DataModuleMain->Campos, [] {}, this, [] {});
    });
}

void TQDBFormList::CompileScript()
{
    // sClassName defaults to the class name. Its first character is then dropped and the rest
    // names the script: TQDBFormList looks for QDBFormList.tms.
    if (sClassName.isEmpty())
        sClassName = QString::fromLatin1(metaObject()->className());
    sClassName.remove(0, 1);
    // loadScript is passed as the first callback and loadPulledScript as the second. The second
    // reloads only once the list is idle.
    DataModuleMain->QueryEntities(QStringLiteral("SCRIPTS"), DataModuleMain->Scripts, [this] { loadScript(); }, this,
                                  [this] { loadPulledScript(); });
}

void TQDBFormList::loadScript()
{
    TFDTable *scripts = DataModuleMain->Scripts;
    // As the cache holds them now, whoever wrote them.
    if (scripts->Active() && scripts->State() == TDataSet::dsBrowse)
        scripts->Refresh();
    // The script row is looked up by Nombre, so an inactive Scripts table means the list has no
    // script.
    const bool found = scripts->Active() && scripts->Locate(QStringLiteral("Nombre"), sClassName + QStringLiteral(".tms"));
    const QString text = found ? scripts->FieldByName(QStringLiteral("Script"))->AsString() : QString();
    // Nothing is rebuilt when the script's presence and text are the same as at the last compile,
    // so a repeated load keeps the engine already running.
    if (found == bool(qScript) && text == m_scriptText)
        return;
    m_scriptText = text;
    // Any previous engine is released before a new one is made. Without a script row the list
    // simply has none.
    qScript.reset();
    if (!found)
        return;
    qScript = std::make_unique<TQScript>();
    qScript->ClearScript();
    const QList<QObject *> listComponents = TForm::Components(this);
    // Only objects whose class name is exactly TFDQuery or TClientDataSet are registered, queries
    // first, each under its objectName. The record window's own TClientDataSets are added after
    // them.
    for (const char *className : {"TFDQuery", "TClientDataSet"}) {
        for (QObject *component : listComponents) {
            if (qstrcmp(component->metaObject()->className(), className) == 0)
                qScript->AddObject(component->objectName(), component);
        }
    }
    if (pFormEdit) {
        for (QObject *component : TForm::Components(pFormEdit)) {
            if (qstrcmp(component->metaObject()->className(), "TClientDataSet") == 0)
                qScript->AddObject(component->objectName(), component);
        }
    }
    // The script is compiled after every object has been added, so it can refer to them by name.
    qScript->CompileScript(text);
}

void TQDBFormList::loadPulledScript()
{
    // A script in the middle of a run, or of a record it follows, is not replaced.
    if (inTheMiddleOfSomething() || (qScript && qScript->IsRunning())) {
        // The check is repeated every 200 ms until the list is idle and no run is going on.
        QTimer::singleShot(PulledRowsRetryMs, this, [this] { loadPulledScript(); });
        return;
    }
    DataModuleMain->RunReported([this] { loadScript(); });
}

void TQDBFormList::DataSourceMasterDataChange(QObject *Sender, TField *Field)
{
    // A script's call list arrives with a TStringList as the sender. Anything else is a field
    // change, and a change with neither a list nor a field is ignored.
    auto *callList = Sender && qstrcmp(Sender->metaObject()->className(), "TStringList") == 0
        ? static_cast<TStringList *>(Sender)
        : nullptr;
    if (!callList && !Field)
        return;
    // Only the latest pending call is kept. Three field changes within 10 ms restart the timer
    // three times, and the script hears only the third field.
    m_pendingCallText = callList ? callList->Text() : QString();
    m_pendingField = callList ? nullptr : Field;
    m_pendingCall = true;
    TimerDataChanged->stop();
    TimerDataChanged->start();
}

void TQDBFormList::TimerDataChangedTimer(QObject *)
{
    // The script hears the row once its write is over, as it would have without the wait.
    if (m_writing)
        return;
    // The timer is stopped only here. During a write the early return above left it running, so it
    // fired again every 10 ms until the write ended.
    TimerDataChanged->stop();
    // With no script, the check stops before m_pendingCall is cleared, so the call stays pending.
    // With a script, the flag is cleared, and a call runs only if one was pending.
    if (!qScript || !std::exchange(m_pendingCall, false))
        return;
    const QPointer<TField> field = std::exchange(m_pendingField, nullptr);
    const QString text = std::exchange(m_pendingCallText, QString());
    // For a call list, the first line names the procedure and an optional second line is its
    // argument. An empty text runs nothing.
    if (!field) {
        if (text.isEmpty())
            return;
        TStringList lines;
        lines.setText(text);
        DataModuleMain->RunReported([&] {
            DataModuleMain->vScriptResult
                = qScript->ExecScript(lines.Strings(0), lines.Count() > 1 ? lines.Strings(1) : QString());
        });
        return;
    }
    // A field change runs the script's DataChange with one line naming the dataset and the field,
    // for example DataSet=ClientDataSetMaster, Field=Precio. The dataset's controls are detached
    // while it runs.
    TDataSet *dataSet = field->DataSet();
    dataSet->DisableControls();
    const TStringList line(QStringList{
        QStringLiteral("DataSet=") + dataSet->objectName() + QStringLiteral(", Field=") + field->FieldName()});
    DataModuleMain->RunReported(
        [&] { DataModuleMain->vScriptResult = qScript->ExecScript(QStringLiteral("DataChange"), line.Text()); });
    dataSet->EnableControls();
}

bool TQDBFormList::DataSetAction(const QString &sAction)
{
    // Scripts reach this too: with read-only access no row is offered for a change.
    if (!DataModuleMain->bEdit)
        return false;
    // The list is disabled while a record action is open. qApplyUpdates enables it again, and so
    // do the failure path and the case with no record window.
    PanelContainer->setEnabled(false);
    // sOldKeyValue takes the current row's RowKey. It is empty when the query is closed or has no
    // rows, and the word null for INSERT.
    TField *rowKey
        = QueryMaster->Active() && !QueryMaster->IsEmpty() ? QueryMaster->FindField(CloudNames::RowKey) : nullptr;
    sOldKeyValue = rowKey ? rowKey->AsString() : QString();
    if (sAction == QLatin1String("INSERT"))
        sOldKeyValue = QStringLiteral("null");

    ClientDataSetMaster->DisableControls();
    try {
        // Any pending edit is dropped and the buffer is emptied, so ClientDataSetMaster holds
        // exactly the one row inserted next.
        ClientDataSetMaster->Cancel();
        ClientDataSetMaster->EmptyDataSet();
        ClientDataSetMaster->Insert();
        // A new row starts with the partition key and a fresh RowKey. UPDATE, DELETE and COPY take
        // every field of the same name from the current QueryMaster row.
        if (sAction == QLatin1String("INSERT")) {
            ClientDataSetMaster->FieldByName(CloudNames::PartitionKey)
                ->setAsString(DataModuleMain->sPartitionKey);
            ClientDataSetMaster->FieldByName(CloudNames::RowKey)
                ->setAsString(DataModuleMain->GenRowOrderedDesc());
        } else {
            for (TField *master : QueryMaster->Fields()->list()) {
                if (TField *client = ClientDataSetMaster->FindField(master->FieldName()))
                    client->setValue(master->Value());
            }
            // A copy is a new row: its key is made now, once for the whole action, and it has no version yet.
            if (sAction == QLatin1String("COPY")) {
                ClientDataSetMaster->FieldByName(CloudNames::RowKey)->setAsString(DataModuleMain->GenRowOrderedDesc());
                if (TField *version = ClientDataSetMaster->FindField(CloudNames::Timestamp))
                    version->Clear();
                // A key that its record window gives no control for is made anew when the copy is written, as a
                // created row's is.
                TField *key = sClave.isEmpty() ? nullptr : ClientDataSetMaster->FindField(sClave);
                if (key && !keyTypedIn(pFormEdit, sClave))
                    key->Clear();
            }
        }
        ClientDataSetMaster->Post();
        // The row as the action found it: what the user changed is told apart from it later.
        m_actionRow.clear();
        for (TField *field : ClientDataSetMaster->Fields()->list())
            m_actionRow.insert(field->FieldName(), field->AsString());
    } catch (...) {
        ClientDataSetMaster->EnableControls();
        PanelContainer->setEnabled(true);
        throw;
    }
    ClientDataSetMaster->EnableControls();

    // An action word not listed here leaves the mode empty, so neither the Tag nor the edit state
    // changes.
    std::optional<RecordMode> mode;
    if (sAction == QLatin1String("INSERT") || sAction == QLatin1String("COPY"))
        mode = RecordMode::Create;
    else if (sAction == QLatin1String("UPDATE"))
        mode = RecordMode::Modify;
    else if (sAction == QLatin1String("DELETE"))
        mode = RecordMode::Delete;
    if (mode) {
        // The mode goes into both the window's Tag and the row's. Every mode except Delete puts
        // the row back into edit.
        setTag(int(*mode));
        ClientDataSetMaster->setTag(int(*mode));
        if (*mode != RecordMode::Delete)
            ClientDataSetMaster->Edit();
    }
    // Without a record window, the row is prepared but not shown, and the call returns false.
    if (!pFormEdit) {
        PanelContainer->setEnabled(true);
        return false;
    }
    pFormEdit->setTag(ClientDataSetMaster->Tag());
    // The list is indexed by the mode's integer value, with the empty entry at index 0, so the
    // title suffix follows RecordMode's numbering. Only record actions get a suffix.
    static const QStringList suffixes
        = {QString(), QStringLiteral(" » Crear"), QStringLiteral(" » Modificar"), QStringLiteral(" » Eliminar")};
    if (isRecordAction(RecordMode(Tag())))
        pFormEdit->setWindowTitle(windowTitle() + suffixes.at(Tag()));
    DataModuleMain->bLoading = false;
    pFormEdit->show();
    pFormEdit->raise();
    pFormEdit->activateWindow();
    return true;
}

bool TQDBFormList::qApplyUpdates()
{
    // The list is usable again whatever the outcome. offerRowAgain disables it once more when the
    // row is offered again.
    PanelContainer->setEnabled(true);
    const auto mode = RecordMode(Tag());
    // A row is written only when the user has edit rights and closed the record window with OK. A
    // cancel just clears the mode further down.
    const bool confirmed = DataModuleMain->bEdit && pFormEdit && pFormEdit->ModalResult() == TMessageBox::mrOk;
    CloudWriteResult result;
    bool attempted = false;
    // The entry check runs only for a confirmed create or modify; deletes and cancels pass it. A
    // failed check leaves attempted false, so the row is offered again as it was.
    const bool checked = !confirmed || (mode != RecordMode::Create && mode != RecordMode::Modify) || entryAccepted(mode);
    if (confirmed && checked && isRecordAction(mode)) {
        // m_writing holds back script calls, pulled-row refreshes and script reloads until the
        // write and the mirror are both done.
        m_writing = true;
        DataModuleMain->RunReported([&] {
            TClientDataSet *row = ClientDataSetMaster;
            if (mode == RecordMode::Create) {
                // A create can find its row already posted, so the row is put back into edit
                // before its fields are set.
                if (row->State() == TDataSet::dsBrowse)
                    row->Edit();
                row->FieldByName(CloudNames::PartitionKey)->setAsString(DataModuleMain->sPartitionKey);
                // Made once per record action and kept while the row is offered again: a write sent again
                // after a lost answer meets the first one's row instead of adding a second.
                TField *rowKey = row->FieldByName(CloudNames::RowKey);
                rowKey->setAsString(rowKey->AsString().isEmpty() ? DataModuleMain->GenRowOrderedDesc() : rowKey->AsString());
                // A key that cannot be claimed ends the attempt. attempted is set and result
                // carries the reason, so settleRefusedRow shows it and offers the row again.
                if (!sClave.isEmpty() && !assignKey(row->FieldByName(sClave), result)) {
                    attempted = true;
                    return;
                }
                row->Post();
            } else if (mode == RecordMode::Modify) {
                row->Post();
            }
            attempted = true;
            // The cloud write comes first. QueryMaster changes only after the write succeeds, so
            // the list never shows a row the cloud refused.
            result = writeToCloud(mode == RecordMode::Create ? QStringLiteral("INSERT")
                                                     : mode == RecordMode::Modify ? QStringLiteral("UPDATE") : QStringLiteral("DELETE"));
            if (!result.written())
                return;
            // Create inserts a list row and Modify edits the current one, each copying only the
            // fields that differ. Delete deletes QueryMaster's current row.
            if (mode == RecordMode::Create) {
                QueryMaster->Insert();
                mirrorFields();
                QueryMaster->Post();
            } else if (mode == RecordMode::Modify) {
                QueryMaster->Edit();
                mirrorFields();
                QueryMaster->Post();
            } else {
                QueryMaster->Delete();
            }
        });
        m_writing = false;
    }
    // The mode is cleared on both windows in every case, which ends recordOpen's hold on closing
    // unless the row is offered again.
    setTag(int(RecordMode::None));
    if (pFormEdit)
        pFormEdit->setTag(int(RecordMode::None));
    // A refused write goes to settleRefusedRow, which explains the refusal and may offer the row
    // again. A failure before any write was attempted, such as a failed entry check, offers the
    // row again as it was.
    if (confirmed && isRecordAction(mode) && !result.written()) {
        if (attempted)
            settleRefusedRow(mode, result);
        else
            offerRowAgain(mode);   // a local failure, already reported
    }
    // True only when the cloud accepted the write.
    return result.written();
}

bool TQDBFormList::entryAccepted(RecordMode mode)
{
    QString problem;
    // A false result from RunReported means the check itself failed. That counts as not accepted,
    // and the failure is reported there.
    const bool checked = DataModuleMain->RunReported([&] {
        // What the controls still hold goes into the row first, as a post would take it.
        emit ClientDataSetMaster->UpdateRecord();
        const TField *key = sClave.isEmpty() ? nullptr : ClientDataSetMaster->FindField(sClave);
        const TField *former = key && mode == RecordMode::Modify ? QueryMaster->FindField(sClave) : nullptr;
        // A row keeps the key it had, whatever other rows hold.
        const bool keyChanged = key && (!former || former->AsString() != key->AsString());
        const QString ownRowKey
            = mode == RecordMode::Modify ? ClientDataSetMaster->FieldByName(CloudNames::RowKey)->AsString() : QString();
        // For Create there is no former key, so an existing key field always counts as changed.
        // For Modify it counts only when it differs from QueryMaster's current row. ownRowKey is
        // given only for Modify.
        problem = entryCheck.problem(*ClientDataSetMaster, sTabla, keyChanged ? sClave : QString(), ownRowKey,
                                     *DataModuleMain->FDConnectionLocal, *wwDataGrid);
    });
    if (!checked)
        return false;
    if (problem.isEmpty())
        return true;
    // Returning false sends the row back to the user with nothing written.
    DataModuleMain->ShowMessage(problem + QStringLiteral(" No se ha guardado nada; corríjalo y pulse «Aceptar»."),
                                TDataModuleMain::mkError);
    return false;
}

bool TQDBFormList::assignKey(TField *key, CloudWriteResult &result)
{
    try {
        // An empty key first takes the next id from the local database. If that also gives
        // nothing, an id is claimed through ClaimId with sFirstID.
        if (key->AsString().isEmpty())
            key->setAsString(DataModuleMain->qGetNextDataBaseId(sTabla, sClave, QString()));
        if (key->AsString().isEmpty())
            key->setAsString(DataModuleMain->ClaimId(sTabla, sClave, sFirstID));
        return true;
    } catch (const CloudError &error) {
        // No id could be claimed: nothing was written.
        result = CloudWriteResult();
        result.reason = error.message();
        return false;
    }
}

CloudWriteResult TQDBFormList::writeToCloud(const QString &operation)
{
    // Whether the result was written decides whether the row is mirrored into QueryMaster, and its
    // outcome picks the case in settleRefusedRow.
    return DataModuleMain->WriteEntityTold(ClientDataSetMaster, sTabla, operation);
}

void TQDBFormList::settleRefusedRow(RecordMode mode, const CloudWriteResult &result)
{
    QString message = result.message();
    bool offer = true;
    // Only the changed-elsewhere and deleted-elsewhere outcomes touch the rows. Any other refusal
    // shows its message and offers the row again unchanged.
    if (result.outcome == CloudWriteResult::ChangedElsewhere || result.outcome == CloudWriteResult::DeletedElsewhere) {
        // The cache holds the row as the cloud does now; the list shows it.
        const QString rowKey = ClientDataSetMaster->FieldByName(CloudNames::RowKey)->AsString();
        DataModuleMain->RunReported([&] {
            // QueryMaster is read again and moved by RowKey to the refused row, if that row is
            // still there.
            QueryMaster->Refresh();
            QueryMaster->Locate(CloudNames::RowKey, rowKey);
        });
        // Create with a changed row is written over the existing row as a Modify. Create with a
        // deleted row gets a new RowKey. Any other mode with a deleted row is not offered again.
        // Modify with a changed row takes the cloud row and keeps the user's changes. Delete with
        // a changed row takes the cloud row as it is.
        if (mode == RecordMode::Create && result.outcome == CloudWriteResult::ChangedElsewhere) {
            // The key was made for this row, so an earlier attempt wrote it: the row as the user has it now
            // goes over that one, as a change of it, never as a second row.
            if (TField *version = ClientDataSetMaster->FindField(CloudNames::Timestamp)) {
                ClientDataSetMaster->Edit();
                // The row takes the cloud row's Timestamp, lengthened to the local form, so the
                // next write goes over that version.
                version->setAsString(CloudValueConverter::lengthenTimestamp(result.current->value(CloudNames::Timestamp)));
                ClientDataSetMaster->Post();
            }
            mode = RecordMode::Modify;
            message = QStringLiteral("Un intento anterior ya había guardado este registro en la nube, y la lista lo muestra "
                                     "tal como quedó. Pulse Aceptar para guardar sobre él lo que ha escrito ahora, o "
                                     "Cancelar para dejarlo como está.");
        } else if (mode == RecordMode::Create) {
            // The row the key was made for is deleted: the next try makes another key.
            ClientDataSetMaster->Edit();
            ClientDataSetMaster->FieldByName(CloudNames::RowKey)->setAsString(DataModuleMain->GenRowOrderedDesc());
            ClientDataSetMaster->Post();
            message = QStringLiteral("No se ha guardado el registro: en la nube ya hay otro con la misma clave interna. "
                                     "Se le ha dado otra; puede volver a intentarlo o cancelar.");
        } else if (result.outcome == CloudWriteResult::DeletedElsewhere) {
            message += QStringLiteral(" El registro ya no figura en la lista.");
            // A row that no longer exists is not offered again; the user only sees the message.
            offer = false;
        } else if (mode == RecordMode::Modify) {
            // With keepChanges true, fields the user edited keep their values and every other
            // field takes the cloud's current value.
            takeCurrentRow(*result.current, true);
            message += QStringLiteral(" La lista muestra el registro tal como está ahora, y sus cambios se han vuelto a "
                                      "aplicar sobre él: revíselos y pulse Aceptar para guardarlos, o Cancelar para "
                                      "dejarlo como está.");
        } else {
            takeCurrentRow(*result.current, false);
            message += QStringLiteral(" La lista muestra el registro tal como está ahora: pulse Aceptar para eliminarlo "
                                      "así, o Cancelar para conservarlo.");
        }
    }
    DataModuleMain->ShowMessage(message, TDataModuleMain::mkError);
    if (offer)
        offerRowAgain(mode);
}

void TQDBFormList::takeCurrentRow(const CloudRow &current, bool keepChanges)
{
    TClientDataSet *row = ClientDataSetMaster;
    // Controls stay detached while every field is replaced, and they are attached again on both
    // paths.
    row->DisableControls();
    try {
        row->Edit();
        for (TField *field : row->Fields()->list()) {
            const QString name = field->FieldName();
            // For example, the action found Cantidad 10 and the user typed 12. With keepChanges,
            // 12 stays even if the cloud now has 15, while a field the user left alone takes the
            // cloud's value.
            if (keepChanges && m_actionRow.contains(name) && field->AsString() != m_actionRow.value(name))
                continue;   // the user's change stays
            // Fields are matched by name, ignoring case. A field the cloud row lacks, or whose
            // value fails to convert, is set to a null value.
            const int at = current.indexOf(name, Qt::CaseInsensitive);
            QVariant value;
            // Timestamp is lengthened rather than converted by type.
            if (at >= 0 && name.compare(CloudNames::Timestamp, Qt::CaseInsensitive) == 0) {
                value = CloudValueConverter::lengthenTimestamp(current.columns.at(at).value);
            } else if (at >= 0) {
                try {
                    value = CloudValueConverter::toLocal(current.columns.at(at).value, current.columns.at(at).type,
                                                         field->DataType());
                } catch (const DataError &) {
                }
            }
            field->setValue(value);
        }
        row->Post();
    } catch (...) {
        row->EnableControls();
        throw;
    }
    row->EnableControls();
    // What the user now sees is the row the next try starts from.
    for (TField *field : row->Fields()->list())
        m_actionRow.insert(field->FieldName(), field->AsString());
}

void TQDBFormList::offerRowAgain(RecordMode mode)
{
    // The record window is still closing: it shows again once the close is over.
    PanelContainer->setEnabled(false);
    // The mode is set at once, so recordOpen keeps the list from closing while the offer waits.
    setTag(int(mode));
    ClientDataSetMaster->setTag(int(mode));
    // A zero-delay single shot runs only after the current event, the record window's close, has
    // returned.
    QTimer::singleShot(0, this, [this, mode] {
        if (!pFormEdit)
            return;
        // A Delete row stays posted. Any other row goes back into edit if the refusal path left it
        // posted.
        if (mode != RecordMode::Delete && ClientDataSetMaster->State() == TDataSet::dsBrowse)
            ClientDataSetMaster->Edit();
        pFormEdit->setTag(int(mode));
        pFormEdit->show();
        pFormEdit->raise();
        pFormEdit->activateWindow();
    });
}

void TQDBFormList::mirrorFields()
{
    for (TField *master : QueryMaster->Fields()->list()) {
        const TField *client = ClientDataSetMaster->FindField(master->FieldName());
        // Only differing fields are assigned, so fields equal to the edited row leave
        // QueryMaster's values untouched.
        if (client && fieldsDiffer(master, client))
            master->setValue(client->Value());
    }
}

void TQDBFormList::ActionList1Execute(QObject *)
{
    // Calls qLoadMask with no text before each toolbar action, as QueryMasterBeforeOpen does
    // before each open.
    DataModuleMain->qLoadMask(QString(), true);
}

void TQDBFormList::ActionRefrescarExecute(QObject *)
{
    // QueryEntities gets sTabla and pDataSetToUpdate. readRows is the first callback and
    // showPulledRows the second, so Refrescar ends with every row over sSQL.
    DataModuleMain->QueryEntities(sTabla, pDataSetToUpdate, [this] { readRows(); }, this, [this] { showPulledRows(); });
}

void TQDBFormList::readRows()
{
    // Reopening over sSQL replaces any search SQL that qSearchSQL put in place.
    QueryMaster->Close();
    QueryMaster->setSQL(sSQL);
    QueryMaster->Open();
}

bool TQDBFormList::inTheMiddleOfSomething() const
{
    // The list is busy while it is writing, while QueryMaster is not browsing, while the panel is
    // disabled by a record action, while the record window is shown, or while any modal dialog is
    // open.
    return m_writing || QueryMaster->State() != TDataSet::dsBrowse || !PanelContainer->isEnabled()
           || (pFormEdit && pFormEdit->isVisible()) || QApplication::activeModalWidget();
}

void TQDBFormList::showPulledRows()
{
    if (inTheMiddleOfSomething()) {
        QTimer::singleShot(PulledRowsRetryMs, this, [this] { showPulledRows(); });
        return;
    }
    // The rows the list shows, read again: a search about to run reads them itself; every row after
    // "Refrescar", else the search in force.
    if (TimerDelaySearch->isActive())
        return;
    // With the box empty, or the query still on sSQL, every row is read again. With text in the
    // box and a search in force, the same search runs again over sSQLEdit.
    const QString text = wwSearchBox->text();
    if (text.isEmpty() || QueryMaster->SQL() == sSQL)
        readRows();
    else
        DataModuleMain->qSearchSQL(QueryMaster, sSQLEdit, text, QString());
}

void TQDBFormList::QueryMasterBeforeOpen(TDataSet *)
{
    // Every open of QueryMaster, including searches and refreshes, first calls qLoadMask.
    DataModuleMain->qLoadMask(QString(), true);
}

void TQDBFormList::ClientDataSetMasterNewRecord(TDataSet *DataSet)
{
    // Rows inserted into ClientDataSetMaster get their auto-increment numbers here.
    SetAutoIncFields(DataSet);
}

void TQDBFormList::SpeedButtonFiltrarClick(QObject *)
{
    // Each click toggles the panel, and the panel is filled only when it has just become visible.
    PanelFiltrar->setVisible(PanelFiltrar->isHidden());
    if (PanelFiltrar->isHidden())
        return;
    ComboBoxField->clear();
    EditValue->clear();
    // The fields under the titles the grid shows them with.
    QStringList fieldNames;
    // Service columns are skipped, so the combo items and fieldNames share the same indices. The
    // preselection and ListFilterText::read depend on that.
    for (int i = 0; i < wwDataGrid->ColumnCount(); ++i) {
        const QString fieldName = wwDataGrid->Columns(i)->FieldName();
        if (isServiceColumn(fieldName))
            continue;
        fieldNames << fieldName;
        // Each item shows the grid's header title and carries the field name as data, which
        // ButtonFilterOkClick reads.
        ComboBoxField->addItem(wwDataGrid->model()->headerData(i, Qt::Horizontal).toString(), fieldName);
    }
    // The first field is chosen, or the grid's selected column when it is among the listed fields.
    ComboBoxField->setCurrentIndex(fieldNames.isEmpty() ? -1 : 0);
    if (const TwwColumn *selected = wwDataGrid->SelectedColumn(); selected && fieldNames.contains(selected->FieldName()))
        ComboBoxField->setCurrentIndex(int(fieldNames.indexOf(selected->FieldName())));
    ComboBoxFilterSymbolText->setCurrentIndex(0);
    ComboBoxFilterSymbol->setCurrentIndex(0);
    // A filter that is empty or not in force leaves these defaults. A filter in force is read back
    // into field, operator and value.
    if (QueryMaster->Filter().isEmpty() || !QueryMaster->Filtered())
        return;
    const ListFilterText::Reading reading = ListFilterText::read(QueryMaster->Filter(), fieldNames);
    // A field index below zero keeps the field chosen above.
    if (reading.field >= 0)
        ComboBoxField->setCurrentIndex(reading.field);
    ComboBoxFilterSymbolText->setCurrentIndex(reading.operatorIndex);
    EditValue->setText(reading.value);
}

void TQDBFormList::ButtonFilterOkClick(QObject *)
{
    // The field comes from the chosen item's data. With no matching field, nothing happens.
    const TField *field = QueryMaster->FindField(ComboBoxField->currentData().toString());
    if (!field)
        return;
    // Filtering is switched off before the new filter text is set, and switched on again only once
    // the text is built. A DataError leaves filtering off with the filter cleared, then goes on to
    // the caller.
    QueryMaster->setFiltered(false);
    try {
        QueryMaster->setFilter(ListFilterText::build(
            field->FieldName(), field->DataType(), ComboBoxFilterSymbolText->currentIndex(), EditValue->text()));
        QueryMaster->setFiltered(true);
    } catch (const DataError &) {
        // A filter the master query cannot use is not kept, so that it is not saved with the layout.
        QueryMaster->setFilter(QString());
        throw;
    }
}

void TQDBFormList::EditValueKeyDown(QObject *, int &Key, QChar &, Qt::KeyboardModifiers)
{
    // Enter in the value box applies the filter, as the Ok button does.
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        ButtonFilterOkClick(EditValue);
}

void TQDBFormList::ButtonFilterCancelClick(QObject *)
{
    // Quitar hides the panel and leaves QueryMaster unfiltered with an empty filter.
    PanelFiltrar->hide();
    QueryMaster->setFiltered(false);
    QueryMaster->setFilter(QString());
}

void TQDBFormList::wwSearchBoxTyping(QObject *)
{
    // Restarting the single 750 ms timer pushes the search back by one wait on each keystroke.
    TimerDelaySearch->stop();
    TimerDelaySearch->start();
}

void TQDBFormList::TimerDelaySearchTimer(QObject *)
{
    TimerDelaySearch->stop();
    const QString text = wwSearchBox->text();
    // A search cleared goes back to the rows it started from, read again only when the data changed since.
    if (text.isEmpty() && QueryMaster->ReopenOnKeptRows())
        return;
    // The current rows are set aside before the search narrows them, so clearing the box can bring
    // them back through ReopenOnKeptRows.
    if (!text.isEmpty())
        QueryMaster->KeepRowsAside();
    // Reached with text, or with an empty box when no kept rows could be reopened. The search is
    // built over sSQLEdit.
    DataModuleMain->qSearchSQL(QueryMaster, sSQLEdit, text, QString());
}

void TQDBFormList::SpeedButtonConfigurarClick(QObject *)
{
    wwListBoxColumns->setVisible(wwListBoxColumns->isHidden());
    if (wwListBoxColumns->isHidden())
        return;
    // Updates pause while the rows are rebuilt: one row per non-service column, with its title,
    // field name and visibility as the tick. For the width, titles needing 150 pixels, a 2-pixel
    // frame and a 16-pixel scroll bar give 150+4+16 = 170. Anything narrower stays at 140.
    wwListBoxColumns->setUpdatesEnabled(false);
    wwListBoxColumns->clear();
    for (int i = 0; i < wwDataGrid->ColumnCount(); ++i) {
        const TwwColumn *column = wwDataGrid->Columns(i);
        if (isServiceColumn(column->FieldName()))
            continue;
        wwListBoxColumns->AddRow(
            wwDataGrid->model()->headerData(i, Qt::Horizontal).toString(), column->FieldName(), column->Visible());
    }
    // Wide enough for every title whole.
    wwListBoxColumns->setFixedWidth(qMax(ColumnChooserWidth, wwListBoxColumns->sizeHintForColumn(0)
                                                                 + 2 * wwListBoxColumns->frameWidth()
                                                                 + wwListBoxColumns->verticalScrollBar()->sizeHint().width()));
    wwListBoxColumns->setUpdatesEnabled(true);
}

void TQDBFormList::wwListBoxColumnsItemControlClick(QObject *, int Row)
{
    // The tick has changed already: the column follows it.
    if (TwwColumn *column = wwDataGrid->ColumnByFieldName(wwListBoxColumns->RowValue(Row).toString()))
        column->setVisible(wwListBoxColumns->IsChecked(Row));
    // The grid's viewport is repainted after the visibility change.
    wwDataGrid->viewport()->update();
}

void TQDBFormList::wwDataGridMouseMove(QObject *, Qt::MouseButtons Buttons, const QPoint &)
{
    // Tag is 1 while the mouse moves with the left button held, which is a drag, and 0 otherwise.
    // Mouse-up reads it to tell a drag from a click.
    wwDataGrid->setTag(Buttons.testFlag(Qt::LeftButton) ? 1 : 0);
}

void TQDBFormList::wwDataGridMouseUp(QObject *, Qt::MouseButton Button, const QPoint &Point)
{
    // A drag moves or sizes a column; only a click on a title sorts.
    if (wwDataGrid->Tag() == 1 || Button != Qt::LeftButton)
        return;
    // Only row 0, the title row, sorts. A point with no column under it returns as well.
    const TGridCoord cell = wwDataGrid->MouseCoord(Point);
    const TwwColumn *column = wwDataGrid->Columns(cell.X);
    if (cell.Y != 0 || !column)
        return;
    const QString previous = wwDataGrid->SortFieldName();
    wwDataGrid->setSortFieldName(column->FieldName());
    // The first click on a column sorts it ascending. Clicking the same column again flips it to
    // descending, then back. Clicking another column starts that one ascending.
    wwDataGrid->setSortDescending(previous == column->FieldName() && !wwDataGrid->SortDescending());
    wwDataGrid->BeginUpdate();
    try {
        // The index spec is the field name followed by :D or :A, for example Fecha:D, and the
        // query goes back to its first row. The grid's update pause ends on both paths.
        QueryMaster->setIndexFieldNames(
            column->FieldName() + (wwDataGrid->SortDescending() ? QStringLiteral(":D") : QStringLiteral(":A")));
        QueryMaster->First();
    } catch (...) {
        wwDataGrid->EndUpdate();
        throw;
    }
    wwDataGrid->EndUpdate();
}

void TQDBFormList::wwDataGridCustomAfterDrawCell(QObject *, TwwCustomDrawCellAttributes &CellAttributes)
{
    if (!CellAttributes.Canvas || !CellAttributes.Column
        || CellAttributes.Column->FieldName() != wwDataGrid->SortFieldName())
        return;
    // Arrows come from the 16x16 button images at a screen scale of 1 or less, and from the 32x32
    // images above it.
    const TImageList *images = TDataModuleMain::GetScreenScale() <= 1 ? DataModuleMain->cxImageListButtons16x16
                                                                        : DataModuleMain->cxImageListButtons32x32;
    const QSize size = images->size();
    const QPixmap arrow
        = images->icon(wwDataGrid->SortDescending() ? ImageSortDescending : ImageSortAscending).pixmap(size);
    const QRect &cell = CellAttributes.Rect;
    // The arrow sits at the cell's right edge, centred vertically. QRect::right() is one less than
    // left plus width, hence the +1: a cell at x 100 that is 80 wide, with 16-pixel arrows, draws
    // at x 164.
    CellAttributes.Canvas->drawPixmap(
        QRect(QPoint(cell.right() + 1 - size.width(), cell.top() + (cell.height() - size.height()) / 2), size), arrow);
}

void TQDBFormList::wwDataGridBeforeKeyDown(QObject *, int &Key, QChar &, Qt::KeyboardModifiers)
{
    // Enter in the grid opens the current row for change when Modificar is enabled.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && DataSetEdit1->isEnabled())
        DataSetEdit1->trigger();
}

void TQDBFormList::wwDataGridDblClick(QObject *)
{
    // The enabled state is refreshed first. A double click then selects the row in the stay-on-top
    // mode, and otherwise opens it for change.
    ActionSeleccionarUpdate(ActionSeleccionar);
    if (ActionSeleccionar->isEnabled())
        ActionSeleccionar->trigger();
    else if (DataSetEdit1->isEnabled())
        DataSetEdit1->trigger();
}

void TQDBFormList::SpeedButtonExportarMouseUp(QObject *)
{
    // The menu pops up at the button's lower-left corner.
    PopupMenuExport->popup(SpeedButtonExportar->mapToGlobal(QPoint(0, SpeedButtonExportar->height())));
}

void TQDBFormList::MenuItemHTMLClick(QObject *Sender)
{
    // Defaults to the first format, HTML. A sender whose objectName matches a row picks that row's
    // format.
    const ExportFormat *format = &ExportFormats[0];
    for (const ExportFormat &candidate : ExportFormats) {
        if (Sender && Sender->objectName() == QLatin1String(candidate.name))
            format = &candidate;
    }
    const QString extension = GridExportWriter::extension(format->format);
    // Parented to the window the list is seen in, which is the main window's while it lives in a tab.
    QFileDialog dialog(PanelContainer->window(), QString(), QString(), QString::fromUtf8(format->filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without extension gets the format's, so that its program opens it.
    dialog.setDefaultSuffix(extension);
    // The dialog proposes the name exp, and the default suffix is added when the user gives none.
    dialog.selectFile(QStringLiteral("exp"));
    // A cancelled dialog, or one with no file chosen, ends the export with no message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    try {
        wwDataGrid->ExportToFile(format->format, fileName);
    } catch (const DataError &error) {
        DataModuleMain->ShowMessage(QStringLiteral("No se ha podido exportar a «%1»: %2")
                                        .arg(QDir::toNativeSeparators(fileName), error.message()),
            TDataModuleMain::mkError);
        return;
    }
    // Only after a successful export is the file passed to OpenShellFile.
    DataModuleMain->OpenShellFile(fileName);
}

void TQDBFormList::ActionSeleccionarUpdate(QObject *)
{
    // Seleccionar appears only in a stay-on-top list that has rows, and it is shown and enabled
    // together.
    const bool enabled = QueryMaster->Active() && !QueryMaster->IsEmpty() && StayOnTop();
    ActionSeleccionar->setEnabled(enabled);
    ActionSeleccionar->setVisible(enabled);
}

void TQDBFormList::ActionSeleccionarExecute(QObject *)
{
    if (QObject *target = tagObject()) {
        // The value passed back is the current row's field named by TagString. A TwwCustomEdit
        // target receives it through EnterText, and any other target through its text property.
        const QString value = QueryMaster->FieldByName(TagString())->AsString();
        if (auto *edit = qobject_cast<TwwCustomEdit *>(target))
            edit->EnterText(value);
        else
            target->setProperty("text", value);
    }
    // The modal result is set to OK before the close, which still goes through FormClose's checks.
    setModalResult(TMessageBox::mrOk);
    close();
}

void TQDBFormList::SetDataSources()
{
    if (!pFormEdit)
        return;
    // Each TBindSourceDB of the record window whose objectName matches one of this window's is
    // pointed at the same dataset and given the same change handler. All others are left alone.
    for (QObject *component : TForm::Components(pFormEdit)) {
        if (qstrcmp(component->metaObject()->className(), "TBindSourceDB") != 0)
            continue;
        auto *own = qobject_cast<TBindSourceDB *>(TForm::FindComponent(this, component->objectName()));
        if (!own)
            continue;
        auto *lent = static_cast<TBindSourceDB *>(component);
        lent->setDataSet(own->DataSet());
        lent->OnDataChange = own->OnDataChange;
    }
}

QVariant TQDBFormList::qGetCurrentValue(const QString &sFieldName) const
{
    const TField *field = QueryMaster->FindField(sFieldName);
    return field ? field->Value() : QVariant();
}

void TQDBFormList::SetPrimaryKeys(const QString &sPrimaryKeys)
{
    const QList<QObject *> components = TForm::Components(this);
    // Names are split on semicolons, as in "Id;Codigo". Every dataset of the window that has a
    // field of that name gets the key flags.
    for (const QString &name : sPrimaryKeys.split(QLatin1Char(';'))) {
        for (QObject *component : components) {
            auto *dataSet = qobject_cast<TDataSet *>(component);
            TField *field = dataSet ? dataSet->FindField(name) : nullptr;
            if (!field)
                continue;
            const char *className = field->metaObject()->className();
            field->setProviderFlags(TField::pfInUpdate | TField::pfInWhere | TField::pfInKey);
            // An auto-increment field then loses pfInUpdate and keeps only where and key. A
            // TFDAutoIncField keeps all three flags but becomes read-only.
            if (qstrcmp(className, "TAutoIncField") == 0)
                field->setProviderFlags(TField::pfInWhere | TField::pfInKey);
            else if (qstrcmp(className, "TFDAutoIncField") == 0)
                field->setReadOnly(true);
        }
    }
}

void TQDBFormList::SetAutoIncFields(TDataSet *DataSet)
{
    // Only a row being inserted gets numbers.
    if (DataSet->State() != TDataSet::dsInsert)
        return;
    for (TField *field : DataSet->Fields()->list()) {
        if (qstrcmp(field->metaObject()->className(), "TAutoIncField") != 0)
            continue;
        field->setReadOnly(false);
        // The dataset's Tag is the counter. Starting from 0, the first new row's auto-increment
        // field gets -1 and the next row's gets -2. The field is writable only during the
        // assignment.
        DataSet->setTag(DataSet->Tag() - 1);
        field->setAsInteger(DataSet->Tag());
        field->setReadOnly(true);
    }
}
