#include "UnitFrameList.h"

#include "FieldProperties.h"
#include "TBindSourceDB.h"
#include "TControlAlign.h"
#include "TFDTable.h"
#include "TMessageBox.h"
#include "TField.h"
#include "TFields.h"
#include "TQScript.h"
#include "TRectangle.h"
#include "TSpeedButton.h"
#include "TStringList.h"
#include "TToolBar.h"
#include "TwwEdit.h"
#include "TwwListBox.h"
#include "UnitDataModuleMain.h"
#include "UnitQDBForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const bool Registered = (TQDBFormList::RegisterClass<TQDBFormList>(), true);

constexpr int ModeNone = 0;
constexpr int ModeCreate = 1;
constexpr int ModeModify = 2;
constexpr int ModeDelete = 3;

// Images of the navigation image list.
constexpr int ImageCrear = 0, ImageModificar = 1, ImageEliminar = 2, ImageCopiar = 3, ImageRefrescar = 4,
              ImageSeleccionar = 5, ImageExportar = 6, ImageFiltrar = 7, ImageConfigurar = 8;

QTimer *makeTimer(QObject *owner, const char *name, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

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
    static const QRegularExpression from(
        QStringLiteral("\\bFROM\\s+([^\\s;]+)"), QRegularExpression::CaseInsensitiveOption);
    return from.match(sql).captured(1);
}

bool fieldsDiffer(const TField *master, const TField *client)
{
    if (master->DataType() == TFieldType::ftBlob || client->DataType() == TFieldType::ftBlob)
        return master->IsNull() != client->IsNull() || master->AsBytes() != client->AsBytes();
    return master->AsString() != client->AsString();
}
}

TQDBFormList::TQDBFormList(QWidget *AOwner) : TForm(AOwner)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(800, 500);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    buildLayout();
    buildActions();
}

TQDBFormList::~TQDBFormList()
{
    // The panel is the window's even while it lives in a tab.
    delete PanelContainer;
}

void TQDBFormList::buildLayout()
{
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
    QPalette selection = wwDataGrid->palette();
    selection.setColor(QPalette::Highlight, QColor(0xE2, 0xEF, 0xF8));
    selection.setColor(QPalette::HighlightedText, selection.color(QPalette::Text));
    wwDataGrid->setPalette(selection);
    middle->addWidget(wwDataGrid);
    wwListBoxColumns = new TwwListBox;
    wwListBoxColumns->setObjectName(QStringLiteral("wwListBoxColumns"));
    wwListBoxColumns->setFixedWidth(140);
    wwListBoxColumns->hide();
    middle->addWidget(wwListBoxColumns);
    panel->addLayout(middle);

    PanelFiltrar = new QWidget;
    PanelFiltrar->setObjectName(QStringLiteral("PanelFiltrar"));
    PanelFiltrar->setFixedHeight(61);
    PanelFiltrar->hide();
    panel->addWidget(PanelFiltrar);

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
    connect(DataSourceMaster, &TDataSource::DataChange, this,
        [this](TField *Field) { DataSourceMasterDataChange(DataSourceMaster, Field); });

    TimerAfterCreate = makeTimer(this, "TimerAfterCreate", 10);
    connect(TimerAfterCreate, &QTimer::timeout, this, [this] { TimerAfterCreateTimer(TimerAfterCreate); });
    TimerDataChanged = makeTimer(this, "TimerDataChanged", 10);
    connect(TimerDataChanged, &QTimer::timeout, this, [this] { TimerDataChangedTimer(TimerDataChanged); });
    TimerDelaySearch = makeTimer(this, "TimerDelaySearch", 750);
    TimerFree = makeTimer(this, "TimerFree", 10);
    connect(TimerFree, &QTimer::timeout, this, [this] { TimerFreeTimer(TimerFree); });
}

QAction *TQDBFormList::addAction(const char *name, const QString &text, const QString &hint, int imageIndex)
{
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

    SpeedButtonExportar = makeButton(QStringLiteral("Exportar"), QStringLiteral("Exportar"), ImageExportar);
    SpeedButtonExportar->setObjectName(QStringLiteral("SpeedButtonExportar"));
    ToolBarNav->AddButton(SpeedButtonExportar);
    SpeedButtonFiltrar = makeButton(QString(), QStringLiteral("Seleccionar"), ImageFiltrar);
    SpeedButtonFiltrar->setObjectName(QStringLiteral("SpeedButtonFiltrar"));
    ToolBarNav->AddButton(SpeedButtonFiltrar, true);
    connect(SpeedButtonFiltrar, &QToolButton::clicked, this, [this] { SpeedButtonFiltrarClick(SpeedButtonFiltrar); });
    SpeedButtonConfigurar = makeButton(QString(), QStringLiteral("Seleccionar"), ImageConfigurar);
    SpeedButtonConfigurar->setObjectName(QStringLiteral("SpeedButtonConfigurar"));
    ToolBarNav->AddButton(SpeedButtonConfigurar, true);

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

    connect(this, &TQDBFormList::bEnabledActionsChanged, this, &TQDBFormList::updateActions);
    connect(QueryMaster, &TDataSet::StateChanged, this, &TQDBFormList::updateActions);
    connect(QueryMaster, &TDataSet::RecordsChanged, this, &TQDBFormList::updateActions);
    updateActions();
}

void TQDBFormList::updateActions()
{
    const bool open = QueryMaster->Active();
    const bool rows = open && !QueryMaster->IsEmpty();
    DataSetInsert1->setEnabled(bEnabledActions && open);
    DataSetEdit1->setEnabled(bEnabledActions && rows);
    DataSetCopy->setEnabled(bEnabledActions && rows);
    SpeedButtonExportar->setEnabled(bEnabledActions && rows);
    DataSetDelete1->setEnabled(bEnabledActions && rows);
}

QList<QWidget *> TQDBFormList::PlacedElsewhere() const
{
    if (PanelContainer && !isAncestorOf(PanelContainer))
        return {PanelContainer};
    return {};
}

void TQDBFormList::FormCreate(QObject *Sender)
{
    TForm::FormCreate(Sender);
    DataModuleMain->qLoadMask(QString(), true);
    sSQLEdit = QStringLiteral("SELECT * FROM ") + tableOf(sSQL);
    setProperty("bEnabledActions", true);

    QueryMaster->DisableControls();
    try {
        QueryMaster->Open(sSQLEdit + QStringLiteral(" WHERE RowKey=NULL "));
        ClientDataSetMaster->SetFieldDefs(QueryMaster->FieldDefs());
        ClientDataSetMaster->CreateDataSet();
        ActionRefrescar->trigger();
    } catch (...) {
        QueryMaster->EnableControls();
        throw;
    }
    QueryMaster->EnableControls();

    applyFieldDefinitionColumns();
    DataModuleMain->SetGridLayout(this, QString::fromLatin1(metaObject()->className()), false);
    DataModuleMain->SetMainConfig(this);
    LabelInfo->setText(windowTitle());
    LabelInfo->adjustSize();
    if (pFormEdit)
        pFormEdit->CreateRelatedComponents(sTabla, DataSourceMaster);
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
    PanelFiltrar->hide();
    SpeedButtonFiltrarClick(this);
}

void TQDBFormList::applyFieldDefinitionColumns()
{
    TFDQuery *query = DataModuleMain->Query;
    query->Close();
    query->setSQL(QStringLiteral("SELECT * FROM CAMPOS WHERE Tabla = :Tabla"));
    query->SetParam(QStringLiteral("Tabla"), sTabla);
    query->Open();
    wwDataGrid->BeginUpdate();
    // The grid's columns for the table's fields become its own, so that the user's fields join them.
    wwDataGrid->KeepFieldColumns();
    TField *campo = query->FieldByName(QStringLiteral("Campo"));
    TField *etiqueta = query->FieldByName(QStringLiteral("Etiqueta"));
    TField *propiedades = query->FieldByName(QStringLiteral("Propiedades"));
    for (query->First(); !query->Eof(); query->Next()) {
        const FieldProperties properties(propiedades->AsString(), FieldProperties::LineBreaks::CrLf);
        TwwColumn *column = wwDataGrid->ColumnByFieldName(campo->AsString());
        if (!column)
            column = wwDataGrid->AddColumn(campo->AsString());
        column->setTitle(etiqueta->AsString());
        if (const int width = properties.integer(QStringLiteral("Width")); width > 0)
            column->setWidth(width);
        if (const int index = properties.integer(QStringLiteral("Index")); index > 0)
            wwDataGrid->MoveColumn(wwDataGrid->ColumnIndex(column), qMin(index, wwDataGrid->ColumnCount() - 1));
    }
    wwDataGrid->EndUpdate();
    query->Close();
}

void TQDBFormList::FormClose(QObject *Sender, TCloseAction &Action)
{
    TForm::FormClose(Sender, Action);
    DataModuleMain->RunReported(
        [this] { DataModuleMain->SetGridLayout(this, QString::fromLatin1(metaObject()->className()), true); });
    if (StayOnTop()) {
        Action = caHide;
        TimerFree->start();
    } else {
        Action = caFree;
    }
}

void TQDBFormList::TimerFreeTimer(QObject *)
{
    TimerFree->stop();
    deleteLater();
}

void TQDBFormList::TimerAfterCreateTimer(QObject *)
{
    TimerAfterCreate->stop();
    if (pFormEdit && pFormEdit->parentWidget() != this)
        pFormEdit->setParent(this, pFormEdit->windowFlags());
    DataModuleMain->RunReported([this] { CompileScript(); });
}

void TQDBFormList::CompileScript()
{
    if (sClassName.isEmpty())
        sClassName = QString::fromLatin1(metaObject()->className());
    sClassName.remove(0, 1);
    TFDTable *scripts = DataModuleMain->Scripts;
    DataModuleMain->QueryEntities(QStringLiteral("SCRIPTS"), scripts);
    if (!scripts->Active() || !scripts->Locate(QStringLiteral("Nombre"), sClassName + QStringLiteral(".tms")))
        return;
    qScript = std::make_unique<TQScript>();
    qScript->ClearScript();
    const QList<QObject *> listComponents = TForm::Components(this);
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
    qScript->CompileScript(scripts->FieldByName(QStringLiteral("Script"))->AsString());
}

void TQDBFormList::DataSourceMasterDataChange(QObject *Sender, TField *Field)
{
    auto *callList = Sender && qstrcmp(Sender->metaObject()->className(), "TStringList") == 0
        ? static_cast<TStringList *>(Sender)
        : nullptr;
    if (!callList && !Field)
        return;
    m_pendingCallText = callList ? callList->Text() : QString();
    m_pendingField = callList ? nullptr : Field;
    m_pendingCall = true;
    TimerDataChanged->stop();
    TimerDataChanged->start();
}

void TQDBFormList::TimerDataChangedTimer(QObject *)
{
    TimerDataChanged->stop();
    if (!qScript || !std::exchange(m_pendingCall, false))
        return;
    const QPointer<TField> field = std::exchange(m_pendingField, nullptr);
    const QString text = std::exchange(m_pendingCallText, QString());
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
    PanelContainer->setEnabled(false);
    TField *rowKey
        = QueryMaster->Active() && !QueryMaster->IsEmpty() ? QueryMaster->FindField(QStringLiteral("RowKey")) : nullptr;
    sOldKeyValue = rowKey ? rowKey->AsString() : QString();
    if (sAction == QLatin1String("INSERT"))
        sOldKeyValue = QStringLiteral("null");

    ClientDataSetMaster->DisableControls();
    try {
        ClientDataSetMaster->Cancel();
        ClientDataSetMaster->EmptyDataSet();
        ClientDataSetMaster->Insert();
        if (sAction == QLatin1String("INSERT")) {
            ClientDataSetMaster->FieldByName(QStringLiteral("PartitionKey"))
                ->setAsString(DataModuleMain->sPartitionKey);
            ClientDataSetMaster->FieldByName(QStringLiteral("RowKey"))
                ->setAsString(DataModuleMain->GenRowOrderedDesc());
        } else {
            for (TField *master : QueryMaster->Fields()->list()) {
                if (TField *client = ClientDataSetMaster->FindField(master->FieldName()))
                    client->setValue(master->Value());
            }
        }
        ClientDataSetMaster->Post();
    } catch (...) {
        ClientDataSetMaster->EnableControls();
        PanelContainer->setEnabled(true);
        throw;
    }
    ClientDataSetMaster->EnableControls();

    int mode = -1;
    if (sAction == QLatin1String("INSERT") || sAction == QLatin1String("COPY"))
        mode = ModeCreate;
    else if (sAction == QLatin1String("UPDATE"))
        mode = ModeModify;
    else if (sAction == QLatin1String("DELETE"))
        mode = ModeDelete;
    if (mode >= 0) {
        setTag(mode);
        ClientDataSetMaster->setTag(mode);
        if (mode != ModeDelete)
            ClientDataSetMaster->Edit();
    }
    if (!pFormEdit) {
        PanelContainer->setEnabled(true);
        return false;
    }
    pFormEdit->setTag(ClientDataSetMaster->Tag());
    static const QStringList suffixes
        = {QString(), QStringLiteral(" » Crear"), QStringLiteral(" » Modificar"), QStringLiteral(" » Eliminar")};
    if (Tag() >= ModeCreate && Tag() <= ModeDelete)
        pFormEdit->setWindowTitle(windowTitle() + suffixes.at(Tag()));
    DataModuleMain->bLoading = false;
    pFormEdit->show();
    pFormEdit->raise();
    pFormEdit->activateWindow();
    return true;
}

bool TQDBFormList::qApplyUpdates()
{
    PanelContainer->setEnabled(true);
    const int mode = Tag();
    const bool confirmed = pFormEdit && pFormEdit->ModalResult() == TMessageBox::mrOk;
    bool accepted = false;
    if (confirmed && mode >= ModeCreate && mode <= ModeDelete) {
        DataModuleMain->RunReported([&] {
            TClientDataSet *row = ClientDataSetMaster;
            if (mode == ModeCreate) {
                if (row->State() == TDataSet::dsBrowse)
                    row->Edit();
                row->FieldByName(QStringLiteral("PartitionKey"))->setAsString(DataModuleMain->sPartitionKey);
                row->FieldByName(QStringLiteral("RowKey"))->setAsString(DataModuleMain->GenRowOrderedDesc());
                if (!sClave.isEmpty()) {
                    TField *key = row->FieldByName(sClave);
                    if (key->AsString().isEmpty())
                        key->setAsString(DataModuleMain->qGetNextDataBaseId(sTabla, sClave, QString()));
                    if (key->AsString().isEmpty())
                        key->setAsString(sFirstID);
                }
                row->Post();
                if (!(accepted = writeToCloud(QStringLiteral("INSERT"))))
                    return;
                QueryMaster->Insert();
                mirrorFields();
                QueryMaster->Post();
            } else if (mode == ModeModify) {
                row->Post();
                if (!(accepted = writeToCloud(QStringLiteral("UPDATE"))))
                    return;
                QueryMaster->Edit();
                mirrorFields();
                QueryMaster->Post();
            } else {
                if (!(accepted = writeToCloud(QStringLiteral("DELETE"))))
                    return;
                QueryMaster->Delete();
            }
        });
    }
    setTag(ModeNone);
    if (pFormEdit)
        pFormEdit->setTag(ModeNone);
    if (confirmed && mode >= ModeCreate && mode <= ModeDelete && !accepted)
        offerRowAgain(mode);
    return accepted;
}

bool TQDBFormList::writeToCloud(const QString &operation)
{
    QString failure;
    try {
        if (DataModuleMain->SaveEntities(ClientDataSetMaster, sTabla, operation))
            return true;
        failure = QStringLiteral("La nube no ha aceptado el registro.");
    } catch (const std::exception &error) {
        failure = QStringLiteral("No se ha podido guardar el registro en la nube: %1.")
                      .arg(QString::fromUtf8(error.what()));
    }
    DataModuleMain->ShowMessage(
        failure + QStringLiteral(" No se ha cambiado nada; puede volver a intentarlo o cancelar."),
        TDataModuleMain::mkError);
    return false;
}

void TQDBFormList::offerRowAgain(int mode)
{
    // The record window is still closing: it shows again once the close is over.
    PanelContainer->setEnabled(false);
    setTag(mode);
    ClientDataSetMaster->setTag(mode);
    QTimer::singleShot(0, this, [this, mode] {
        if (!pFormEdit)
            return;
        if (mode != ModeDelete && ClientDataSetMaster->State() == TDataSet::dsBrowse)
            ClientDataSetMaster->Edit();
        pFormEdit->setTag(mode);
        pFormEdit->show();
        pFormEdit->raise();
        pFormEdit->activateWindow();
    });
}

void TQDBFormList::mirrorFields()
{
    for (TField *master : QueryMaster->Fields()->list()) {
        const TField *client = ClientDataSetMaster->FindField(master->FieldName());
        if (client && fieldsDiffer(master, client))
            master->setValue(client->Value());
    }
}

void TQDBFormList::ActionList1Execute(QObject *)
{
    DataModuleMain->qLoadMask(QString(), true);
}

void TQDBFormList::ActionRefrescarExecute(QObject *)
{
    DataModuleMain->QueryEntities(sTabla, pDataSetToUpdate);
    QueryMaster->Close();
    QueryMaster->setSQL(sSQL);
    QueryMaster->Open();
}

void TQDBFormList::QueryMasterBeforeOpen(TDataSet *)
{
    DataModuleMain->qLoadMask(QString(), true);
}

void TQDBFormList::ClientDataSetMasterNewRecord(TDataSet *DataSet)
{
    SetAutoIncFields(DataSet);
}

void TQDBFormList::SpeedButtonFiltrarClick(QObject *)
{
    PanelFiltrar->setVisible(PanelFiltrar->isHidden());
}

void TQDBFormList::SetDataSources()
{
    if (!pFormEdit)
        return;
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
    for (const QString &name : sPrimaryKeys.split(QLatin1Char(';'))) {
        for (QObject *component : components) {
            auto *dataSet = qobject_cast<TDataSet *>(component);
            TField *field = dataSet ? dataSet->FindField(name) : nullptr;
            if (!field)
                continue;
            const char *className = field->metaObject()->className();
            field->setProviderFlags(TField::pfInUpdate | TField::pfInWhere | TField::pfInKey);
            if (qstrcmp(className, "TAutoIncField") == 0)
                field->setProviderFlags(TField::pfInWhere | TField::pfInKey);
            else if (qstrcmp(className, "TFDAutoIncField") == 0)
                field->setReadOnly(true);
        }
    }
}

void TQDBFormList::SetAutoIncFields(TDataSet *DataSet)
{
    if (DataSet->State() != TDataSet::dsInsert)
        return;
    for (TField *field : DataSet->Fields()->list()) {
        if (qstrcmp(field->metaObject()->className(), "TAutoIncField") != 0)
            continue;
        field->setReadOnly(false);
        DataSet->setTag(DataSet->Tag() - 1);
        field->setAsInteger(DataSet->Tag());
        field->setReadOnly(true);
    }
}
