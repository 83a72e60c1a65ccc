/*
 * Implements the record window in which a list window edits one row. FormShow enables controls by
 * the mode in Tag and focuses the first page. It fills each grid's "CDS" dataset from its memo
 * field and starts TimerAfterShow, which reports "FormShow" to the list. Once ModalResult is
 * non-zero, the 100 ms TimerModalResult closes the window. FormClose then reports "FormCloseQuery"
 * for OK, saves the grid layout, writes the sub-tables back into the row and calls the owner's
 * qApplyUpdates. AddFieldsToGrid links lookup queries to columns and combos through TagObject, and
 * GridCustomDrawCell, DataSetFieldGetText and qLookupInitPopup read those links back.
 */
#include "UnitQDBForm.h"

#include "DataEntryKeys.h"
#include "DataError.h"
#include "DataModuleWidgets.h"
#include "FieldProperties.h"
#include "FieldValue.h"
#include "ReadOnlyQuery.h"
#include "RecordMode.h"
#include "RelatedComponentsBuilder.h"
#include "TBindSourceDB.h"
#include "TButton.h"
#include "TClientDataSet.h"
#include "TFDQuery.h"
#include "TField.h"
#include "TFields.h"
#include "TImageControl.h"
#include "TMessageBox.h"
#include "TQScript.h"
#include "TSignaturePad.h"
#include "TStringList.h"
#include "TWebBrowser.h"
#include "TagObject.h"
#include "TwwCustomEdit.h"
#include "TwwDataGrid.h"
#include "TwwLookupComboEdit.h"
#include "UnitDataModuleMain.h"
#include "UnitFrameList.h"
#include "WindowPlacement.h"

#include "ScriptEngine.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

namespace {
// Controls that the show enables, or disables for a deletion, by class name without regard to case.
const QStringList EnabledByMode = {QStringLiteral("TEdit"), QStringLiteral("TCheckBox"), QStringLiteral("TComboEdit"),
    QStringLiteral("TMemo"), QStringLiteral("TLabel"), QStringLiteral("TwwEdit"), QStringLiteral("TwwCheckBox"),
    QStringLiteral("TwwComboEdit"), QStringLiteral("TwwLookupComboEdit"), QStringLiteral("TwwDataGrid"),
    QStringLiteral("TDateEdit"), QStringLiteral("TwwCalendarEdit"), QStringLiteral("TToolbar"),
    QStringLiteral("TLayout"), QStringLiteral("TTMSFMXDateTimeEdit")};

// Compares the most-derived class name exactly and with case, so unlike qobject_cast a subclass of
// the named class does not match.
bool isClass(const QObject *object, const char *className)
{
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

// The memo field of the edited row that stores a sub-table.
TField *storedRowsField(const TwwDataGrid *grid, const TClientDataSet *rows)
{
    // The sub-table dataset must hang from a master source with a dataset, the edited row. The
    // grid's HelpKeyword names that row's memo field. Otherwise a DataError naming the sub-table
    // dataset is thrown.
    TDataSource *master = rows->MasterSource();
    if (!master || !master->DataSet())
        throw DataError(QStringLiteral("%1: no tiene la fila editada").arg(rows->objectName()));
    return master->DataSet()->FieldByName(grid->HelpKeyword());
}

// Gives the focus to the first control of page in the window's tab order, as Tab would; to the page when
// none of its controls takes it.
void focusFirstControl(QWidget *page)
{
    // Walks the focus chain from the control after page until it wraps back to page. Controls
    // outside page are passed over, and hidden, disabled or click-only controls are skipped.
    for (QWidget *control = page->nextInFocusChain(); control != page; control = control->nextInFocusChain()) {
        if (page->isAncestorOf(control) && control->isVisibleTo(page) && control->isEnabled()
            && (control->focusPolicy() & Qt::TabFocus)) {
            control->setFocus(Qt::TabFocusReason);
            // Selected as Tab leaves it, also when the focus arrives only with the window's activation.
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                edit->selectAll();
            return;
        }
    }
    // Reached only when no descendant of page takes Tab focus.
    page->setFocus();
}

void editRecordOf(TField *field)
{
    // Only a browsing dataset is switched to edit, so a record already in edit or insert keeps its
    // state and pending changes.
    if (field->DataSet()->State() == TDataSet::dsBrowse)
        field->DataSet()->Edit();
}
}

TQDBForm::TQDBForm(QWidget *AOwner) : TForm(AOwner)
{
    // Both timers are created stopped: FormShow starts them and FormClose or their own handlers
    // stop them. ActionLayout has no triggered handler. Both shortcuts work only while this window
    // is active.
    setWindowTitle(QStringLiteral("FormEventos"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    resize(795, 555);
    // Key-down events go to DataEntryKeys through FormKeyDown.
    OnKeyDown = [this](QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift) {
        FormKeyDown(Sender, Key, KeyChar, Shift);
    };

    TimerModalResult = new QTimer(this);
    TimerModalResult->setObjectName(QStringLiteral("TimerModalResult"));
    TimerModalResult->setInterval(100);
    connect(TimerModalResult, &QTimer::timeout, this, [this] { TimerModalResultTimer(TimerModalResult); });
    TimerAfterShow = new QTimer(this);
    TimerAfterShow->setObjectName(QStringLiteral("TimerAfterShow"));
    TimerAfterShow->setInterval(10);
    connect(TimerAfterShow, &QTimer::timeout, this, [this] { TimerAfterShowTimer(TimerAfterShow); });
    ActionLayout = new QAction(QStringLiteral("ActionLayout"), this);
    ActionLayout->setObjectName(QStringLiteral("ActionLayout"));
    ActionLayout->setShortcut(QKeySequence(Qt::Key_F2));
    ActionLayout->setShortcutContext(Qt::WindowShortcut);
    addAction(ActionLayout);
    ActionClose = new QAction(QStringLiteral("ActionClose"), this);
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    ActionClose->setShortcut(QKeySequence(Qt::Key_Escape));
    ActionClose->setShortcutContext(Qt::WindowShortcut);
    addAction(ActionClose);
    connect(ActionClose, &QAction::triggered, this, [this] { ActionCloseExecute(ActionClose); });
    BindSourceDBMaster = new TBindSourceDB(this);
    BindSourceDBMaster->setObjectName(QStringLiteral("BindSourceDBMaster"));
}

TQDBFormList *TQDBForm::ownerList() const
{
    // Null when the window was not parented to a list, and every caller checks for that.
    return qobject_cast<TQDBFormList *>(parent());
}

void TQDBForm::FormCreate(QObject *Sender)
{
    TForm::FormCreate(Sender);
    DataModuleMain->SetMainConfig(this);
}

void TQDBForm::FormShow(QObject *Sender)
{
    TForm::FormShow(Sender);
    // Cleared before the poll starts, so a result left from an earlier showing cannot close the
    // window at once.
    setModalResult(0);
    TimerModalResult->start();
    auto *tabs = qobject_cast<QTabWidget *>(TForm::FindComponent(this, QStringLiteral("TabControl")));
    if (tabs)
        tabs->setCurrentIndex(0);
    // Tag holds the mode: in Delete mode the editable controls and plain buttons are disabled, so
    // the row can only be viewed. Buttons with a non-zero modal result other than mrOk are left as
    // they are.
    const bool enabled = RecordMode(Tag()) != RecordMode::Delete;
    for (QObject *component : TForm::Components(this)) {
        const QString className = QString::fromLatin1(component->metaObject()->className());
        // A TButton with ModalResult 0 is switched with the editable controls. One with mrOk
        // follows bEdit in every mode instead.
        const bool plainButton = className.compare(QLatin1String("TButton"), Qt::CaseInsensitive) == 0
            && static_cast<TButton *>(component)->ModalResult() == 0;
        if (EnabledByMode.contains(className, Qt::CaseInsensitive) || plainButton)
            static_cast<QWidget *>(component)->setEnabled(enabled);
        // "Aceptar" writes the row: read-only access (the template account's) cannot.
        else if (className.compare(QLatin1String("TButton"), Qt::CaseInsensitive) == 0
                 && static_cast<TButton *>(component)->ModalResult() == TMessageBox::mrOk)
            static_cast<QWidget *>(component)->setEnabled(DataModuleMain->bEdit);
        // Each show hands every grid the lookup-text drawing handler again.
        if (className.compare(QLatin1String("TwwDataGrid"), Qt::CaseInsensitive) == 0)
            static_cast<TwwDataGrid *>(component)->OnCustomDrawCell
                = [this](QObject *grid, TwwCustomDrawCellAttributes &CellAttributes) {
                      GridCustomDrawCell(grid, CellAttributes);
                  };
    }
    // Once the mode has enabled the controls: typing goes straight into the first one.
    if (QWidget *page = tabs ? tabs->currentWidget() : nullptr)
        focusFirstControl(page);
    // Sub-tables are loaded after the controls are enabled and focused.
    DataModuleMain->RunReported([this] { NoDBAwareComponents(this, false); });
    TimerAfterShow->start();
    // Centres on MainForm, then KeepOnScreen corrects the position. Example: MainForm at x 100,
    // width 1000, with this window 795 wide gives x = 100 + 500 − 397 = 203.
    if (MainForm)
        move(
            MainForm->x() + MainForm->width() / 2 - width() / 2, MainForm->y() + MainForm->height() / 2 - height() / 2);
    KeepOnScreen(this);
}

void TQDBForm::TimerAfterShowTimer(QObject *)
{
    // The list behind the active window hears the event: a window system slow to activate this window
    // gets a little longer before it is sent.
    if (!isActiveWindow() && ++m_activationWaits < MaxActivationWaits)
        return;
    TimerAfterShow->stop();
    // Reset so the next showing waits afresh.
    m_activationWaits = 0;
    sendScriptEvent(QStringLiteral("FormShow"), false);
}

// The list window behind the active window hears the event: through its script hook, or directly.
void TQDBForm::sendScriptEvent(const QString &function, bool direct)
{
    // The receiver is the parent of whichever window is active now, not necessarily ownerList. If
    // no window is active or its parent is no list, nothing is sent.
    QWidget *active = QApplication::activeWindow();
    auto *list = qobject_cast<TQDBFormList *>(active ? active->parentWidget() : nullptr);
    if (!list)
        return;
    const QString tableAndKey = QStringLiteral("Tabla=") + sTabla + QStringLiteral(", Clave=") + sOldKeyValue;
    // The call list is two lines: the function name, then "Tabla=<sTabla>, Clave=<sOldKeyValue>".
    TStringList ScriptCallList(QStringList{function, tableAndKey});
    if (!direct) {
        // Indirect form: the list gets the call list as the Sender of its
        // DataSourceMasterDataChange.
        list->DataSourceMasterDataChange(&ScriptCallList, nullptr);
        return;
    }
    TQDBFormList *owner = ownerList();
    // Direct form: the found list only gates the call, and the owner's script runs the function.
    // The name check is a substring test on the script's source text, so it also passes when the
    // name appears only inside a longer word.
    if (owner && owner->qScript && owner->qScript->FS()->source().contains(function))
        DataModuleMain->RunReported([&] { owner->qScript->ExecScript(function, ScriptCallList.Text()); });
}

void TQDBForm::TimerModalResultTimer(QObject *)
{
    // The window stays open until some control sets a non-zero ModalResult.
    if (ModalResult() == 0)
        return;
    TimerModalResult->stop();
    close();
}

void TQDBForm::ActionCloseExecute(QObject *)
{
    close();
}

void TQDBForm::FormClose(QObject *Sender, TCloseAction &Action)
{
    TForm::FormClose(Sender, Action);
    // Order matters. The script hears the close first, then the layout is saved and the sub-table
    // rows are written into the row's memo fields. Only after that does the owner apply its
    // updates.
    TimerModalResult->stop();
    if (ModalResult() == TMessageBox::mrOk)
        sendScriptEvent(QStringLiteral("FormCloseQuery"), true);
    DataModuleMain->RunReported([this] { DataModuleMain->SetGridLayout(this, TagString(), true); });
    DataModuleMain->RunReported([this] { NoDBAwareComponents(this, true); });
    if (TQDBFormList *owner = ownerList())
        owner->qApplyUpdates();
}

void TQDBForm::keyPressEvent(QKeyEvent *event)
{
    // keyDown lets the base class handle any key that the key-down handler does not take.
    keyDown(this, event, [this](QKeyEvent *key) { TForm::keyPressEvent(key); });
}

void TQDBForm::FormKeyDown(QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers)
{
    DataEntryKeys::KeyDown(this, Sender, Key, KeyChar);
}

void TQDBForm::NoDBAwareComponents(QObject *ParentControl, bool bClose)
{
    for (QObject *component : TForm::Components(ParentControl)) {
        // Only exact TwwDataGrid instances count. Each is paired with the dataset named after it
        // plus "CDS", and grids without one are only bracketed on load and skipped on save.
        if (!isClass(component, "TwwDataGrid"))
            continue;
        auto *grid = static_cast<TwwDataGrid *>(component);
        auto *rows
            = qobject_cast<TClientDataSet *>(TForm::FindComponent(this, grid->objectName() + QStringLiteral("CDS")));
        if (!bClose) {
            // BeginUpdate is balanced by EndUpdate also when loading throws, and the exception
            // still propagates.
            grid->BeginUpdate();
            try {
                if (rows)
                    loadSubTable(grid, rows);
            } catch (...) {
                grid->EndUpdate();
                throw;
            }
            grid->EndUpdate();
        } else if (rows) {
            saveSubTable(grid, rows);
        }
    }
}

void TQDBForm::loadSubTable(TwwDataGrid *grid, TClientDataSet *rows)
{
    // Forgets any earlier unread mark, so each load decides afresh.
    m_unreadSubTables.remove(rows);
    const QString stored = storedRowsField(grid, rows)->AsString();
    // An empty memo field loads the grid's Hint, which holds the packet of the empty table.
    if (stored.isEmpty()) {
        rows->setXMLData(grid->Hint());
        return;
    }
    try {
        rows->setXMLData(stored);
    } catch (const DataError &) {
        rows->setXMLData(grid->Hint());
        // Records the empty table's packet exactly as loaded, which saveSubTable compares against
        // to tell whether the user changed anything.
        m_unreadSubTables.insert(rows, rows->XMLData());
        DataModuleMain->ShowMessage(
            QStringLiteral(
                "Las filas guardadas en el campo %1 no se pueden leer: se muestra la tabla vacía y lo guardado "
                "no se sustituirá salvo que cambie la tabla y acepte.")
                .arg(grid->HelpKeyword()),
            TDataModuleMain::mkError);
    }
}

void TQDBForm::saveSubTable(TwwDataGrid *grid, TClientDataSet *rows)
{
    // Merging the change log makes XMLData reflect only the current rows, so it can match the
    // recorded packet.
    rows->MergeChangeLog();
    const auto unread = m_unreadSubTables.constFind(rows);
    // A sub-table that could not be read and was left as loaded returns here, keeping the
    // unreadable stored text. Any edit makes the packets differ and overwrites it.
    if (unread != m_unreadSubTables.constEnd() && rows->XMLData() == *unread)
        return;
    TField *field = storedRowsField(grid, rows);
    editRecordOf(field);
    // A table with no rows is stored as an empty string, which loadSubTable reads back as the
    // Hint's empty table.
    field->setAsString(rows->RecordCount() > 0 ? rows->XMLData() : QString());
}

void TQDBForm::GridCustomDrawCell(QObject *, TwwCustomDrawCellAttributes &CellAttributes)
{
    auto *query = TagObject::get<TDataSet>(CellAttributes.Column);
    // Skips cells without a column query or field. It also skips queries with a "CDS" dataset, the
    // XML lookups, whose cells keep their own text.
    if (!query || !CellAttributes.Field || TForm::FindComponent(this, query->objectName() + QStringLiteral("CDS")))
        return;
    const TField *field = CellAttributes.Field;
    // Reads the stored value of the row being drawn rather than the current record, then converts
    // it to text by field type.
    const QString value
        = FieldValue::toText(field->DataType(), field->DataSet()->storedValueAt(CellAttributes.Row, field->Index()));
    // The query's first field is the key and its second the shown text. When no row matches, the
    // cell shows empty text.
    const QVariant shown
        = query->Lookup(query->Fields()->Fields(0)->FieldName(), value, query->Fields()->Fields(1)->FieldName());
    CellAttributes.Text = shown.isValid() ? shown.toString() : QString();
}

void TQDBForm::DataSetFieldGetText(TField *Sender, QString &Text, bool)
{
    // Same lookup as GridCustomDrawCell, but on the current value of the field that carries the
    // query.
    auto *query = TagObject::get<TDataSet>(Sender);
    if (!query)
        return;
    const QVariant shown = query->Lookup(
        query->Fields()->Fields(0)->FieldName(), Sender->AsString(), query->Fields()->Fields(1)->FieldName());
    Text = shown.isValid() ? shown.toString() : QString();
}

void TQDBForm::GridColEnter(TwwDataGrid *Sender)
{
    // Only columns tagged with a lookup query are refreshed.
    if (TwwColumn *column = Sender->SelectedColumn(); column && TagObject::get(column))
        qLookupInitPopup(column);
}

void TQDBForm::qLookupInitPopup(QObject *Sender)
{
    // Sender's tag names the query. The dataset named after it plus "CDS" receives the packet held
    // in the first field of the query's first row.
    auto *query = TagObject::get<TFDQuery>(Sender);
    auto *rows = query
        ? qobject_cast<TClientDataSet *>(TForm::FindComponent(this, query->objectName() + QStringLiteral("CDS")))
        : nullptr;
    if (!rows)
        return;
    ReadOnlyQuery::open(query);
    // An empty query or packet empties the dataset if it is open, so stale rows are not shown.
    const QString packet = query->IsEmpty() ? QString() : query->Fields()->Fields(0)->AsString();
    if (!packet.isEmpty())
        rows->setXMLData(packet);
    else if (rows->Active())
        rows->EmptyDataSet();
}

void TQDBForm::AddFieldsToGrid(TwwDataGrid *wwDataGrid, const QString &sT)
{
    // FormClose calls the same layout method with true.
    DataModuleMain->SetGridLayout(this, TagString(), false);
    TFDQuery *definitions = nullptr;
    DataModuleMain->SetQuery(
        definitions, RelatedComponentsBuilder::DefinitionsSql, this, nullptr, false);
    // Owns the query that SetQuery created, deleting it on return and on exception.
    const std::unique_ptr<TFDQuery> owned(definitions);
    definitions->SetParam(QStringLiteral("Tabla"), sT);
    definitions->Open();
    RelatedComponentsBuilder builder(*this);
    const auto text = [&](const char *column) { return definitions->FieldByName(QLatin1String(column))->AsString(); };
    wwDataGrid->BeginUpdate();
    try {
        // One definition row per field of table sT.
        for (definitions->First(); !definitions->Eof(); definitions->Next()) {
            const QString campo = text("Campo");
            const QString tipo = text("Tipo");
            const QString valores = text("Valores");
            const FieldProperties properties(text("Propiedades"), FieldProperties::LineBreaks::CrLf);
            wwDataGrid->AddColumn(campo);
            // Every column whose FieldName equals the field gets these settings, not just the one
            // just added.
            for (int i = 0; i < wwDataGrid->ColumnCount(); ++i) {
                TwwColumn *column = wwDataGrid->Columns(i);
                if (column->FieldName() != campo)
                    continue;
                // The column is named table plus field, and its lookup query gets that name plus
                // "Q".
                const QString name = text("Tabla") + campo;
                column->setObjectName(name);
                column->setTitle(text("Etiqueta"));
                if (tipo == QLatin1String("Texto") && !valores.isEmpty()) {
                    // Text with values becomes a pick list of its lines unless it holds both
                    // "SELECT " and " FROM ". In that case the values are lookup SQL, and XML when
                    // " AS XML" appears.
                    if (!valores.contains(QLatin1String("SELECT ")) || !valores.contains(QLatin1String(" FROM "))) {
                        column->setControlType(TwwColumn::gdctCombo);
                        column->setPickList(RelatedComponentsBuilder::lines(valores));
                    } else {
                        const bool xml = valores.contains(QLatin1String(" AS XML"));
                        const auto lookup = xml ? builder.xmlLookup(name + QStringLiteral("Q"), valores, campo)
                                                : builder.sqlLookup(name + QStringLiteral("Q"), valores);
                        // A hidden lookup combo serves as the column's editor.
                        auto *combo = new TwwLookupComboEdit(this);
                        combo->hide();
                        RelatedComponentsBuilder::offer(combo, lookup, properties);
                        column->setControlType(TwwColumn::gdctLookupCombo);
                        column->setCustomControl(combo);
                        if (xml) {
                            TagObject::set(combo, lookup.query);
                            // XML lookups reload their rows each time the combo drops down.
                            combo->OnBeforeDropDown = [this](QObject *Sender) { qLookupInitPopup(Sender); };
                        }
                        // Only XML lookups and queries with more than one field tag the column. A
                        // single-field query gets no drawn lookup text and no refresh on column
                        // entry.
                        if (xml || lookup.query->FieldCount() > 1)
                            TagObject::set(column, lookup.query);
                    }
                } else if (tipo == QStringLiteral("Sí/No")) {
                    column->setControlType(TwwColumn::gdctCheckbox);
                } else if (tipo == QLatin1String("Fecha")) {
                    column->setControlType(TwwColumn::gdctDateTime);
                } else if (tipo == QStringLiteral("Número")) {
                    // Known format names set the display format, qCalcMoney and qInt clear it, and
                    // any other value leaves the default.
                    if (valores == QLatin1String("qMoney") || valores == QLatin1String("qMoneyTotal")
                        || valores == QLatin1String("qPercent2d"))
                        column->setDisplayFormat(valores);
                    else if (valores == QLatin1String("qCalcMoney") || valores == QLatin1String("qInt"))
                        column->setDisplayFormat(QString());
                } else if (tipo == QLatin1String("Memo") && valores != QLatin1String("qRTF")) {
                    column->setControlType(TwwColumn::gdctMemo);
                }
                // Width and Index apply only when present. Index is clamped to the columns: with 4
                // columns, Index 9 moves to 3 and −2 to 0.
                if (!properties.value(QStringLiteral("Width")).isEmpty())
                    column->setWidth(properties.strictInteger(QStringLiteral("Width")));
                if (!properties.value(QStringLiteral("Index")).isEmpty())
                    wwDataGrid->MoveColumn(
                        i, qBound(0, properties.strictInteger(QStringLiteral("Index")), wwDataGrid->ColumnCount() - 1));
            }
        }
    } catch (...) {
        // EndUpdate on failure, then rethrow, so the grid is never left in update mode.
        wwDataGrid->EndUpdate();
        throw;
    }
    wwDataGrid->EndUpdate();
}

void TQDBForm::CreateRelatedComponents(const QString &sTableName, TDataSource *pDSM)
{
    RelatedComponentsBuilder(*this).build(sTableName, pDSM);
}

void TQDBForm::ButtonImageChange(QObject *Sender)
{
    // Sender's tag is the edit bound to the field. A cancelled dialog returns an empty name and
    // changes nothing.
    auto *edit = TagObject::get<TwwCustomEdit>(Sender);
    TField *field = edit ? edit->Field() : nullptr;
    if (!field)
        return;
    const QString chosen = QFileDialog::getOpenFileName(this);
    if (chosen.isEmpty())
        return;
    DataModuleMain->RunReported([&] {
        editRecordOf(field);
        field->setAsString(chosen.contains(QLatin1String("://")) ? chosen : QStringLiteral("file://") + chosen);
    });
}

void TQDBForm::UniDBEditImagenChange(QObject *Sender)
{
    auto *edit = qobject_cast<TwwCustomEdit *>(Sender);
    auto *browser = TagObject::get<TWebBrowser>(edit);
    if (!edit || !browser)
        return;
    QWidget *holder = browser->parentWidget();
    // The old browser is detached before its deferred deletion, so it leaves the holder at once. A
    // fresh one takes its place and both tag links are renewed.
    browser->setEnabled(false);
    browser->setParent(nullptr);
    browser->deleteLater();
    auto *fresh = new TWebBrowser(holder);
    if (holder->layout())
        holder->layout()->addWidget(fresh);
    fresh->show();
    TagObject::set(edit, fresh);
    TagObject::set(fresh, edit);
    // An empty address shows blank.html from sPath.
    fresh->Navigate(edit->text().isEmpty()
            ? QStringLiteral("file://") + DataModuleMain->sPath + QStringLiteral("blank.html")
            : edit->text());
}

void TQDBForm::SignatureLeave(QObject *Sender)
{
    auto *pad = qobject_cast<TSignaturePad *>(Sender);
    auto *picture = TagObject::get<TImageControl>(pad);
    TField *field = picture ? picture->Field() : nullptr;
    // An empty pad leaves the field untouched.
    if (!pad || pad->IsEmpty() || !field)
        return;
    // The pad's image is encoded as PNG in memory and its bytes are written into the picture's
    // bound field.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pad->ToImage().save(&buffer, "PNG");
    DataModuleMain->RunReported([&] {
        editRecordOf(field);
        field->setAsBytes(png);
    });
}

void TQDBForm::SignatureChange(QObject *Sender)
{
    auto *picture = qobject_cast<TImageControl *>(Sender);
    auto *pad = TagObject::get<TSignaturePad>(picture);
    if (!picture || !pad)
        return;
    // Exactly one of the pair is shown: the pad when there is no field or it is null, the picture
    // when it holds data.
    const bool empty = !picture->Field() || picture->Field()->IsNull();
    pad->setVisible(empty);
    picture->setVisible(!empty);
}

void TQDBForm::ButtonImageClear(QObject *Sender)
{
    // Sender's tag is the pad and the pad's tag is the picture, whose field is set to null.
    auto *pad = TagObject::get<TSignaturePad>(Sender);
    auto *picture = TagObject::get<TImageControl>(pad);
    TField *field = picture ? picture->Field() : nullptr;
    if (!field)
        return;
    DataModuleMain->RunReported([&] {
        editRecordOf(field);
        field->Clear();
    });
}
