/*
 * Reads a table's field definitions from CAMPOS and builds one control per definition on the
 * record window's tab control, then places it by its properties. build runs each definition
 * through buildDefinition, which finds the tab page, then builds the control, then places it, all
 * inside a try block. A snapshot of the window's objects is taken first; when any step throws,
 * every object made since is freed and the field and reason are kept for one closing message. The
 * builders share the window, which owns the new components and whose FindComponent sees their
 * names, and m_master, which build sets before any sub-table needs it.
 */
#include "RelatedComponentsBuilder.h"

#include "DataError.h"
#include "FieldDefinitionCheck.h"
#include "FieldProperties.h"
#include "ReadOnlyQuery.h"
#include "TBindSourceDB.h"
#include "TButton.h"
#include "TClientDataSet.h"
#include "TControlAlign.h"
#include "TEditButton.h"
#include "TFDQuery.h"
#include "TField.h"
#include "TFields.h"
#include "TImageControl.h"
#include "TLabel.h"
#include "TLayout.h"
#include "TMemo.h"
#include "TSignaturePad.h"
#include "TStringList.h"
#include "TToolBar.h"
#include "TWebBrowser.h"
#include "TagObject.h"
#include "TwwCalendarEdit.h"
#include "TwwCheckbox.h"
#include "TwwComboEdit.h"
#include "TwwDataGrid.h"
#include "TwwEdit.h"
#include "TwwLookupComboEdit.h"
#include "UnitDataModuleMain.h"
#include "UnitQDBForm.h"
#include "UnitQFormHelpers.h"

#include <QLocale>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
// Pixels a control moves right of its Left when place gives it a label.
constexpr int LabelShift = 115;
constexpr int DefaultDropDownWidth = 400;
// Typing in an image field's address shows it once the typing pauses this long (or the edit is left).
constexpr int ImagePreviewDelayMsecs = 750;

// The pixels of a width given in characters, for the grid's font.
int characterWidth(const QWidget *widget, int characters)
{
    // Example: 10 characters at an average of 7 pixels give 10 * 7 + 8 = 78 pixels.
    return characters * widget->fontMetrics().averageCharWidth() + 8;
}

void applyTabOrder(QWidget *control, int order)
{
    QWidget *parent = control->parentWidget();
    QList<QWidget *> chain;
    int guard = 0;
    // Collects the focusable siblings in their present focus-chain order, leaving the control out;
    // the guard stops the walk after 10000 steps if the chain does not lead back to the parent.
    for (QWidget *w = parent->nextInFocusChain(); w && w != parent && guard < 10000;
         w = w->nextInFocusChain(), ++guard) {
        if (w->parentWidget() == parent && w != control && w->focusPolicy() != Qt::NoFocus)
            chain << w;
    }
    // The control goes in at position order, clamped to the list, and the chain is relinked pair
    // by pair: with siblings A, B, C and order 2 the tab order becomes A, B, control, C.
    chain.insert(qBound(0, order, int(chain.size())), control);
    for (int i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i), chain.at(i + 1));
}

Qt::Edges anchorsOf(const QString &text)
{
    // Words are matched anywhere in the text, so "akLeft,akTop" gives the left and top edges;
    // unknown words add nothing.
    Qt::Edges edges;
    if (text.contains(QLatin1String("Left")))
        edges |= Qt::LeftEdge;
    if (text.contains(QLatin1String("Top")))
        edges |= Qt::TopEdge;
    if (text.contains(QLatin1String("Right")))
        edges |= Qt::RightEdge;
    if (text.contains(QLatin1String("Bottom")))
        edges |= Qt::BottomEdge;
    return edges;
}

// Frees what was made under root since before held its descendants.
void removeAddedSince(QObject *root, const QSet<QObject *> &before)
{
    QList<QObject *> added;
    for (QObject *object : root->findChildren<QObject *>()) {
        // Only the top of each new subtree is kept: a new object whose parent is root or an object
        // that was already there. Its new descendants go with it when it is deleted, so none is
        // deleted twice.
        if (!before.contains(object) && (object->parent() == root || before.contains(object->parent())))
            added << object;
    }
    qDeleteAll(added);
}

// One message for the definitions that were skipped: each names its field and why.
QString skippedMessage(const QStringList &fields, const QStringList &reasons)
{
    // fields and reasons are parallel lists; a single skip gets a sentence of its own, several get
    // one line each.
    if (fields.size() == 1)
        return QStringLiteral("El campo %1 no se ha podido crear y se ha omitido: %2.\n"
                              "Revise su definición en «Configuración general», pestaña «Campos adicionales».")
            .arg(fields.constFirst(), reasons.constFirst());
    QString list;
    for (int i = 0; i < fields.size(); ++i)
        list += QStringLiteral("\n- %1: %2.").arg(fields.at(i), reasons.at(i));
    return QStringLiteral("Estos campos no se han podido crear y se han omitido:%1\n"
                          "Revise sus definiciones en «Configuración general», pestaña «Campos adicionales».")
        .arg(list);
}
}

const QString RelatedComponentsBuilder::DefinitionsSql
    = QStringLiteral("SELECT * FROM CAMPOS WHERE Tabla = :Tabla ORDER BY RowKey DESC");

RelatedComponentsBuilder::RelatedComponentsBuilder(TQDBForm &form) : m_form(form) {}

QStringList RelatedComponentsBuilder::lines(const QString &text)
{
    TStringList list;
    list.setText(text);
    return list.lines();
}

void RelatedComponentsBuilder::checkName(const QString &name) const
{
    if (!FieldDefinitionCheck::IsPlainName(name))
        throw std::invalid_argument(
            QStringLiteral("«%1» no es un nombre de componente válido").arg(name).toStdString());
    // A name already used anywhere in the window is refused, not only among the built components.
    if (TForm::FindComponent(&m_form, name))
        throw std::invalid_argument(QStringLiteral("Ya existe un componente llamado %1").arg(name).toStdString());
}

TFDQuery *RelatedComponentsBuilder::openQuery(const QString &name, const QString &sql)
{
    // The name is checked before the query is made, so a clash creates nothing.
    checkName(name);
    TFDQuery *query = nullptr;
    DataModuleMain->SetQuery(query, sql, &m_form, nullptr, false);
    query->setObjectName(name);
    // The statement comes with the field definition: it may only read.
    try {
        // A failure to open is reworded to name the «Valores» query, with the original message in
        // brackets.
        ReadOnlyQuery::open(query);
    } catch (const DataError &error) {
        throw DataError(QStringLiteral("su consulta de «Valores» no se puede abrir (%1)").arg(error.message()));
    }
    return query;
}

RelatedComponentsBuilder::Lookup RelatedComponentsBuilder::sqlLookup(const QString &name, const QString &sql)
{
    Lookup lookup;
    lookup.query = openQuery(name, sql);
    lookup.source = new TBindSourceDB(&m_form);
    lookup.source->setDataSet(lookup.query);
    TFields *fields = lookup.query->Fields();
    // For SELECT Codigo, Nombre the key is Codigo and Nombre is shown; a one-column statement
    // stores and shows the same column.
    lookup.keyField = fields->Fields(0)->FieldName();
    lookup.shownField = fields->Fields(fields->Count() > 1 ? 1 : 0)->FieldName();
    return lookup;
}

RelatedComponentsBuilder::Lookup RelatedComponentsBuilder::xmlLookup(
    const QString &name, const QString &sql, const QString &campo)
{
    Lookup lookup;
    lookup.query = openQuery(name, sql);
    const QString packetName = name + QStringLiteral("CDS");
    checkName(packetName);
    auto *packet = new TClientDataSet(&m_form);
    packet->setObjectName(packetName);
    lookup.source = new TBindSourceDB(&m_form);
    // The source is bound to the client dataset, not to the query, and nothing fills the dataset
    // here.
    lookup.source->setDataSet(packet);
    TFields *fields = lookup.query->Fields();
    // With columns Paquete, Codigo, Nombre the key is Codigo and Nombre is shown; with only the
    // packet column, campo is both.
    lookup.keyField = fields->Count() > 1 ? fields->Fields(1)->FieldName() : campo;
    lookup.shownField = fields->Count() > 2 ? fields->Fields(2)->FieldName() : lookup.keyField;
    return lookup;
}

void RelatedComponentsBuilder::offer(TwwLookupComboEdit *combo, const Lookup &lookup, const FieldProperties &properties)
{
    bool isNumber = false;
    // A Width that is not an integer gives the 400 default; place later resizes the control by
    // this same property.
    const int width = properties.value(QStringLiteral("Width")).toInt(&isNumber);
    combo->setLookupField(lookup.keyField);
    combo->setLookupSource(lookup.source);
    QList<TwwLookupComboEdit::DropDownColumn> columns{
        {lookup.shownField, isNumber ? width : DefaultDropDownWidth, QString()}};
    // The key is added as a second column, width -1, only when it differs from the shown field.
    if (lookup.keyField != lookup.shownField)
        columns.append({lookup.keyField, -1, QString()});
    combo->setDropDownColumns(columns);
}

void RelatedComponentsBuilder::build(const QString &table, TDataSource *pDSM)
{
    // Stored before any definition is built, because buildSubTable sets it as the master source of
    // each sub-table's client dataset.
    m_master = pDSM;
    auto *tabs = qobject_cast<QTabWidget *>(TForm::FindComponent(&m_form, QStringLiteral("TabControl")));
    // A window without a component named TabControl that is a tab widget gets no extra fields.
    if (!tabs)
        return;
    TFDQuery *definitions = nullptr;
    DataModuleMain->SetQuery(definitions, DefinitionsSql, &m_form, nullptr, false);
    definitions->SetParam(QStringLiteral("Tabla"), table);
    definitions->Open();
    // With no definitions the query is freed at once and nothing else changes.
    if (definitions->IsEmpty()) {
        delete definitions;
        return;
    }
    const auto text
        = [definitions](const char *column) { return definitions->FieldByName(QLatin1String(column))->AsString(); };
    QStringList skipped;
    QStringList reasons;
    for (definitions->First(); !definitions->Eof(); definitions->Next()) {
        Definition definition{text("Tabla"), text("Campo"), text("Tipo"), text("Etiqueta"), text("Valores"),
            definitions->FieldByName(QStringLiteral("Deshabilitado"))->AsBoolean()};
        const FieldProperties properties(text("Propiedades"), FieldProperties::LineBreaks::CrLfOrLf);
        // The snapshot taken before each definition lets a failure free exactly what that one
        // definition made.
        const QList<QObject *> existing = m_form.findChildren<QObject *>();
        const QSet<QObject *> before(existing.cbegin(), existing.cend());
        try {
            buildDefinition(tabs, definition, properties);
        } catch (const std::exception &error) {
            removeAddedSince(&m_form, before);
            skipped << QStringLiteral("%1 de %2 («%3»)").arg(definition.campo, definition.tabla, definition.etiqueta);
            reasons << QString::fromUtf8(error.what());
        }
    }
    // The first page is shown once all definitions are built, whatever tabs were added.
    tabs->setCurrentIndex(0);
    if (!skipped.isEmpty())
        DataModuleMain->ShowMessage(skippedMessage(skipped, reasons), TDataModuleMain::mkError);
}

void RelatedComponentsBuilder::buildDefinition(
    QTabWidget *tabs, const Definition &definition, const FieldProperties &properties)
{
    // The page is found or made before the control so the control is built on it; place may still
    // move it to a named Parent.
    QWidget *page = tabFor(tabs, properties.value(QStringLiteral("Tab")));
    tabs->setCurrentIndex(0);
    QWidget *control = buildControl(definition, properties, page);
    place(definition, properties, control);
}

QWidget *RelatedComponentsBuilder::tabFor(QTabWidget *tabs, const QString &text) const
{
    QWidget *page = nullptr;
    for (int i = 0; i < tabs->count(); ++i) {
        // No break: when several tabs share the text the last one is used, and an empty Tab
        // property names a tab with an empty title.
        if (tabs->tabText(i) == text)
            page = tabs->widget(i);
    }
    if (!page) {
        page = new QWidget;
        tabs->addTab(page, text);
    }
    return page;
}

void RelatedComponentsBuilder::bind(QWidget *control, const QString &field) const
{
    // Every control binds to the window's master bind source through its DataSource and DataField
    // properties.
    control->setProperty("DataSource", QVariant::fromValue<TDataSource *>(m_form.BindSourceDBMaster));
    control->setProperty("DataField", field);
}

QWidget *RelatedComponentsBuilder::buildControl(
    const Definition &definition, const FieldProperties &properties, QWidget *page)
{
    const QString &tipo = definition.tipo;
    QWidget *control = nullptr;
    // Texto, Memo with an XML packet, Imagen and Firma return controls their own builders named
    // and bound; Número, Enlace, Fecha and Sí/No share the naming and binding at the end; any
    // other Tipo gives no control.
    if (tipo == QLatin1String("Texto")) {
        return buildText(definition, properties, page);
    } else if (tipo == QStringLiteral("Número") || tipo == QLatin1String("Enlace")) {
        control = new TwwEdit(page);
    } else if (tipo == QLatin1String("Fecha")) {
        control = new TwwCalendarEdit(page);
    } else if (tipo == QStringLiteral("Sí/No")) {
        auto *box = new TwwCheckbox(page);
        box->setText(definition.etiqueta);
        control = box;
    } else if (tipo == QLatin1String("Memo")) {
        // A Memo whose Valores holds an XML packet becomes a sub-table grid instead of a memo.
        if (definition.valores.contains(QLatin1String("<?xml")))
            return buildSubTable(definition, page);
        control = new TMemo(page);
        // A memo is 200 pixels wide and returns before the shared adjustSize, keeping this size.
        control->resize(200, control->sizeHint().height());
        checkName(definition.name());
        control->setObjectName(definition.name());
        bind(control, definition.campo);
        return control;
    } else if (tipo == QLatin1String("Imagen")) {
        return buildImage(definition, page);
    } else if (tipo == QLatin1String("Firma")) {
        return buildSignature(definition, properties, page);
    } else {
        return nullptr;
    }
    // The name is checked after the control exists; a clash throws and build frees the new
    // control.
    checkName(definition.name());
    control->setObjectName(definition.name());
    control->adjustSize();
    bind(control, definition.campo);
    return control;
}

QWidget *RelatedComponentsBuilder::buildText(
    const Definition &definition, const FieldProperties &properties, QWidget *page)
{
    const QString &valores = definition.valores;
    // Checked before any object is made; the lookup query's own name is checked later in
    // openQuery.
    checkName(definition.name());
    QWidget *control = nullptr;
    if (valores.isEmpty()) {
        control = new TwwEdit(page);
        bind(control, definition.campo);
    } else if (!valores.contains(QLatin1String("SELECT ")) || !valores.contains(QLatin1String(" FROM "))) {
        auto *combo = new TwwComboEdit(page);
        combo->setItems(lines(valores));
        bind(combo, definition.campo);
        control = combo;
    } else if (!valores.contains(QLatin1String(" AS XML"))) {
        auto *combo = new TwwLookupComboEdit(page);
        combo->setObjectName(definition.name());
        const Lookup lookup = sqlLookup(definition.name() + QStringLiteral("Q"), valores);
        bind(combo, definition.campo);
        offer(combo, lookup, properties);
        control = combo;
    } else {
        auto *combo = new TwwLookupComboEdit(page);
        combo->setObjectName(definition.name());
        const Lookup lookup = xmlLookup(definition.name() + QStringLiteral("Q"), valores, definition.campo);
        // The combo carries its query in its tag for the window's qLookupInitPopup, which runs
        // before each drop-down.
        TagObject::set(combo, lookup.query);
        offer(combo, lookup, properties);
        combo->OnBeforeDropDown = [form = &m_form](QObject *Sender) { form->qLookupInitPopup(Sender); };
        bind(combo, definition.campo);
        control = combo;
    }
    control->setObjectName(definition.name());
    control->adjustSize();
    return control;
}

QWidget *RelatedComponentsBuilder::buildSubTable(const Definition &definition, QWidget *page)
{
    const QString name = definition.name();
    // Both names are checked before anything is made.
    checkName(name);
    checkName(name + QStringLiteral("CDS"));
    auto *layout = new TLayout(page);
    layout->resize(400, 200);
    auto *rows = new TClientDataSet(&m_form);
    rows->setObjectName(name + QStringLiteral("CDS"));
    // The rows are tied to the edited row through m_master, and the packet in Valores gives their
    // fields and data.
    rows->setMasterSource(m_master);
    rows->setXMLData(definition.valores);
    auto *source = new TBindSourceDB(&m_form);
    source->setDataSet(rows);
    // Changes in the sub-table's rows reach the same handler as changes in the master source.
    source->OnDataChange = m_form.BindSourceDBMaster->OnDataChange;

    auto *grid = new TwwDataGrid(layout);
    grid->setObjectName(name);
    grid->setKeyOptions(TwwDataGrid::dgEnterToTab | TwwDataGrid::dgAllowDelete | TwwDataGrid::dgAllowInsert
        | TwwDataGrid::dgAllowAppend);
    grid->setOptions(TwwDataGrid::dgEditing | TwwDataGrid::dgTitles | TwwDataGrid::dgColumnResize
        | TwwDataGrid::dgColumnReorder | TwwDataGrid::dgTabs | TwwDataGrid::dgAlwaysShowSelection
        | TwwDataGrid::dgCancelOnExit | TwwDataGrid::dgWordWrap | TwwDataGrid::dgHideDataRowsWhenEmpty);

    // A helpers frame supplies the navigation toolbar above the grid; its navigation source works
    // on the same rows.
    auto *helpers = TForm::Create<TQFormHelpers>(&m_form);
    auto *box = new QVBoxLayout(layout);
    box->setContentsMargins(0, 10, 0, 0);
    box->setSpacing(0);
    box->addWidget(helpers->ToolBarNav);
    box->addWidget(grid);
    helpers->BindSourceDBNav->setDataSet(rows);

    grid->BeginUpdate();
    for (TField *field : rows->Fields()->list()) {
        // Optional packet params named brevane + field name + Visible, Label or Width set each
        // field: for a field Cantidad, brevaneCantidadWidth = 10 gives a column 10 characters
        // wide. Only the exact text TRUE makes a field visible; any other given value hides it.
        const QString prefix = QStringLiteral("brevane") + field->FieldName();
        if (const QString visible = rows->GetOptionalParam(prefix + QStringLiteral("Visible")).toString();
            !visible.isEmpty())
            field->setVisible(visible == QLatin1String("TRUE"));
        if (const QString label = rows->GetOptionalParam(prefix + QStringLiteral("Label")).toString(); !label.isEmpty())
            field->setDisplayLabel(label);
        if (const QString width = rows->GetOptionalParam(prefix + QStringLiteral("Width")).toString();
            !width.isEmpty()) {
            bool isNumber = false;
            // A Width that is not an integer throws, and build drops the whole sub-table.
            field->setDisplayWidth(width.toInt(&isNumber));
            if (!isNumber)
                throw std::invalid_argument(
                    QStringLiteral("'%1' no es un valor entero válido").arg(width).toStdString());
        }
        TwwColumn *column = grid->AddColumn(field->FieldName(), field->DisplayLabel());
        column->setWidth(characterWidth(grid, field->DisplayWidth()));
        column->setVisible(field->Visible());
    }
    grid->EndUpdate();
    // The data source is set only after every column exists.
    grid->setDataSource(source);
    grid->setHelpKeyword(definition.campo);
    // The hint keeps Valores with every tag that matches the brevane PARAM pattern removed, and
    // the rows are then reloaded from that text.
    grid->setHint(
        DataModuleMain->RemoveTag(definition.valores, QStringLiteral("<PARAM Name=\"brevane[^>]+>"), QString()));
    rows->setXMLData(grid->Hint());
    return layout;
}

QWidget *RelatedComponentsBuilder::buildImage(const Definition &definition, QWidget *page)
{
    checkName(definition.name());
    auto *layout = new TLayout(page);
    layout->resize(200, 150);
    auto *box = new QVBoxLayout(layout);
    box->setContentsMargins(0, 0, 0, 0);
    auto *edit = new TwwEdit(layout);
    edit->setObjectName(definition.name());
    edit->setPlaceholderText(definition.etiqueta);
    bind(edit, definition.campo);
    // The "..." button carries the edit in its tag and calls the window's ButtonImageChange with
    // itself as sender.
    auto *button = new TEditButton(edit, QStringLiteral("..."));
    TagObject::set(button, edit);
    button->OnClick = [form = &m_form](QObject *Sender) { form->ButtonImageChange(Sender); };
    // A typed address is shown when the typing pauses or the edit is left; one the row brings, at once.
    auto *pause = new QTimer(edit);
    pause->setSingleShot(true);
    pause->setInterval(ImagePreviewDelayMsecs);
    const auto preview = [form = &m_form, edit, pause] {
        // Stopping first keeps a pending timeout from showing the same address a second time.
        pause->stop();
        form->UniDBEditImagenChange(edit);
    };
    // Each connection uses the window as context, so it ends when the window is destroyed.
    QObject::connect(pause, &QTimer::timeout, &m_form, preview);
    QObject::connect(edit, &QLineEdit::textChanged, &m_form, [edit, pause, preview] {
        // isModified is true after the user's typing, which restarts the 750 ms wait; a text set
        // by the row leaves it false and is shown at once.
        if (edit->isModified())
            pause->start();
        else
            preview();
    });
    QObject::connect(edit, &QLineEdit::editingFinished, &m_form, [pause, preview] {
        // Leaving the edit shows a pending address at once; with none pending nothing is shown
        // again.
        if (pause->isActive())
            preview();
    });
    auto *browser = new TWebBrowser(layout);
    // Edit and browser carry each other in their tags.
    TagObject::set(edit, browser);
    TagObject::set(browser, edit);
    box->addWidget(edit);
    // The browser takes the space left under the edit.
    box->addWidget(browser, 1);
    return layout;
}

QWidget *RelatedComponentsBuilder::buildSignature(
    const Definition &definition, const FieldProperties &properties, QWidget *page)
{
    const QString name = definition.name();
    checkName(name);
    // The pad's name and the picture's name + Img are both checked before anything is made.
    checkName(name + QStringLiteral("Img"));
    auto *layout = new TLayout(page);
    auto *pad = new TSignaturePad(layout);
    pad->setObjectName(name);
    pad->setText(definition.etiqueta);
    pad->OnMouseLeave = [form = &m_form](QObject *Sender) { form->SignatureLeave(Sender); };
    auto *picture = new TImageControl(layout);
    picture->setObjectName(name + QStringLiteral("Img"));
    // The bound picture stays hidden; pad and picture carry each other in their tags for the
    // window's SignatureLeave and SignatureChange handlers.
    picture->hide();
    TagObject::set(picture, pad);
    TagObject::set(pad, picture);
    picture->OnChange = [form = &m_form](QObject *Sender) { form->SignatureChange(Sender); };
    bind(picture, definition.campo);

    if (const QString pen = properties.value(QStringLiteral("Pen")); !pen.isEmpty()) {
        bool isNumber = false;
        // Pen is read with the current locale's number format, so a Spanish locale takes "1,5"; a
        // value that is no number throws.
        const double width = QLocale().toDouble(pen, &isNumber);
        if (!isNumber)
            throw std::invalid_argument(QStringLiteral("'%1' no es un número válido").arg(pen).toStdString());
        pad->setPenWidth(width);
    }
    if (!properties.value(QStringLiteral("Color")).isEmpty())
        pad->setPenColor(QColor::fromRgba(
            TDataModuleMain::StoredColorToAlphaColor(properties.strictInteger(QStringLiteral("Color")))));

    auto *clear = new TButton(layout);
    clear->setText(QStringLiteral("Eliminar"));
    TagObject::set(clear, pad);
    QObject::connect(clear, &QPushButton::clicked, &m_form, [form = &m_form, clear] { form->ButtonImageClear(clear); });
    pad->setGeometry(0, 0, 300, 100);
    picture->setGeometry(0, 0, 300, 100);
    clear->adjustSize();
    // The clear button sits 20 pixels right of the 300-pixel pad; with an 80-pixel button the
    // layout becomes 400 by 100.
    clear->move(pad->width() + 20, 0);
    layout->resize(clear->x() + clear->width(), 100);
    return layout;
}

void RelatedComponentsBuilder::place(
    const Definition &definition, const FieldProperties &properties, QWidget *control) const
{
    // FormHeight and FormWidth each resize one dimension of the window; 0 or a value that is not
    // an integer leaves that dimension as it is.
    if (const int height = properties.integer(QStringLiteral("FormHeight")); height != 0)
        m_form.resize(m_form.width(), height);
    if (const int width = properties.integer(QStringLiteral("FormWidth")); width != 0)
        m_form.resize(width, m_form.height());
    // A definition of a type without a control sizes the window and nothing else.
    if (!control)
        return;
    const QString parentName = properties.value(QStringLiteral("Parent"));
    if (auto *parent
        = parentName.isEmpty() ? nullptr : qobject_cast<QWidget *>(TForm::FindComponent(&m_form, parentName));
        parent && parent != control) {
        control->setParent(parent);
        control->show();
    }
    if (definition.deshabilitado)
        control->setEnabled(false);
    // Any non-empty Visible value hides the control.
    if (!properties.value(QStringLiteral("Visible")).isEmpty())
        control->hide();
    const int left = properties.integer(QStringLiteral("Left"));
    const int top = properties.integer(QStringLiteral("Top"));
    int shift = 0;
    // Without ShowLabel a label is made in the control's parent after any reparenting. At Left 10,
    // Top 20 the label sits at (10, 25) and the control at (125, 20). A Sí/No label stays empty
    // since the check box carries the text itself.
    if (properties.value(QStringLiteral("ShowLabel")).isEmpty()) {
        auto *label = new TLabel(control->parentWidget());
        const bool checkBox = definition.tipo == QStringLiteral("Sí/No");
        label->setText(checkBox ? QString() : definition.etiqueta + QLatin1Char(':'));
        label->adjustSize();
        label->move(left, top + 5);
        shift = LabelShift;
    }
    control->move(left + shift, top);
    // A TabOrder of 0 or one that is not an integer leaves the tab order unchanged.
    if (const int order = properties.integer(QStringLiteral("TabOrder")); order != 0)
        applyTabOrder(control, order);
    if (const int height = properties.integer(QStringLiteral("Height")); height != 0)
        control->resize(control->width(), height);
    if (const int width = properties.integer(QStringLiteral("Width")); width != 0)
        control->resize(width, control->height());
    // Only the exact text alClient aligns the control to its parent.
    if (properties.value(QStringLiteral("Align")) == QLatin1String("alClient"))
        TControlAlign::AlignClient(control);
    if (const QString anchors = properties.value(QStringLiteral("Anchors")); !anchors.isEmpty())
        TControlAlign::SetAnchors(control, anchorsOf(anchors));
}
