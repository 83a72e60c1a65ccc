/*
 * Shows one input control per report parameter and passes the entered values on to the report
 * preview. BuildForm reads the report's definition row (sReport plus ".txt") from INFORMES. Each
 * non-blank line of that row becomes a field of a one-record client dataset, plus a companion
 * "LABEL" field, and a panel item whose control follows the line's "Tipo". Defaults come first
 * from each line's "Valor" and then from sDefaultValues. "Ver" writes the controls' shown texts
 * into the LABEL fields and hands the dataset to the preview for sFile, so BuildForm must run
 * before it.
 */
#include "UnitFormInforme.h"

#include "ComponentName.h"
#include "FieldProperties.h"
#include "ReadOnlyQuery.h"
#include "TClientDataSet.h"
#include "TDataSource.h"
#include "TFDQuery.h"
#include "TField.h"
#include "TFields.h"
#include "TwwLookupComboEdit.h"
#include "TwwRecordViewItem.h"
#include "TwwRecordViewPanel.h"
#include "UnitDataModuleMain.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <stdexcept>

// Set by each constructor; as a QPointer it reads null once that window is destroyed, which
// WA_DeleteOnClose makes happen on close.
QPointer<TQFormInforme> QFormInforme;

namespace {
// Matched exactly against a line's "Tipo"; a line with any other type gets only its LABEL field
// and keeps the item's default control.
const QString TypeText = QStringLiteral("Texto");
const QString TypeDate = QStringLiteral("Fecha");
const QString TypeBoolean = QStringLiteral("Sí/No");
// Appended to a parameter's name for the field that carries its shown text to the report, e.g.
// "Desde" gives "DesdeLABEL".
const QString LabelSuffix = QStringLiteral("LABEL");

QStringList parameterLines(const QString &text)
{
    // CRLF is tried before the single characters, so "a\r\n\r\nb\n" splits into "a", "", "b", ""
    // and only "a" and "b" are kept once blanks go.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Blank lines (a final line break, say) define nothing.
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    return lines;
}

// "dd/mm" of the current year.
QDate defaultDate(const QString &value, const QString &parameter)
{
    bool dayOk = false;
    bool monthOk = false;
    // Characters 0-1 are the day and 3-4 the month, and the separator is not looked at: "05/11"
    // gives 5 November of this year, "5/11" fails because "5/" is no number, and "31/02" fails as
    // an invalid date.
    const int day = value.mid(0, 2).toInt(&dayOk);
    const int month = value.mid(3, 2).toInt(&monthOk);
    const QDate date(QDate::currentDate().year(), month, day);
    if (!dayOk || !monthOk || !date.isValid())
        throw std::runtime_error(QStringLiteral("El valor predeterminado \"%1\" del parámetro %2 no es una fecha dd/mm válida")
                                     .arg(value, parameter)
                                     .toStdString());
    return date;
}
}

TQFormInforme::TQFormInforme(QWidget *owner) : QWidget(owner, Qt::Window)
{
    QFormInforme = this;
    setObjectName(QStringLiteral("QFormInforme"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Informe"));
    resize(400, 413);

    // Both data sources sit on the same parameter dataset; the panel reads and writes it through
    // BindSourceDB.
    ClientDataSetParams = named(new TClientDataSet(this), "ClientDataSetParams");
    DataSourceParams = named(new TDataSource(this), "DataSourceParams");
    DataSourceParams->setDataSet(ClientDataSetParams);
    BindSourceDB = named(new TDataSource(this), "BindSourceDB");
    BindSourceDB->setDataSet(ClientDataSetParams);

    wwRecordViewPanel = named(new TwwRecordViewPanel(this), "wwRecordViewPanel");
    wwRecordViewPanel->setDataSource(BindSourceDB);
    // A hidden line-break item added before any parameter; it counts in Items(), so BuildForm's
    // height formula includes it.
    wwRecordViewPanelField = named(new TwwRecordViewItem, "wwRecordViewPanelField");
    wwRecordViewPanelField->ItemType = TwwRecordViewItem::itLineBreak;
    wwRecordViewPanelField->Visible = false;
    wwRecordViewPanel->AddItem(wwRecordViewPanelField);

    ButtonOk = named(new QPushButton(QStringLiteral("Ver"), this), "ButtonOk");
    Button1 = named(new QPushButton(QStringLiteral("Cancelar"), this), "Button1");
    connect(ButtonOk, &QPushButton::clicked, this, &TQFormInforme::ButtonOkClick);
    connect(Button1, &QPushButton::clicked, this, &TQFormInforme::Button1Click);
    // Escape closes the window; the action is added to the window so its shortcut works whichever
    // control has the focus.
    ActionClose = named(new QAction(this), "ActionClose");
    ActionClose->setShortcut(Qt::Key_Escape);
    connect(ActionClose, &QAction::triggered, this, &TQFormInforme::ActionCloseExecute);
    addAction(ActionClose);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(Button1);
    auto *column = new QVBoxLayout(this);
    column->addWidget(wwRecordViewPanel, 1);
    column->addLayout(buttons);
    CenterOnScreen(this);
}

TQFormInforme::~TQFormInforme() = default;

void TQFormInforme::BuildForm(const QString &sReport, const QString &sDefaultValues)
{
    // The data module's shared query is prepared anew for the definition row, looked up as the
    // report name plus ".txt", e.g. "Ventas.txt" for "Ventas".
    TFDQuery *&query = DataModuleMain->Query;
    DataModuleMain->SetQuery(query, QStringLiteral("SELECT * FROM INFORMES WHERE Nombre = :Nombre"), DataModuleMain, nullptr, false);
    query->Close();
    query->SetParam(QStringLiteral("Nombre"), sReport + QStringLiteral(".txt"));
    query->Open();
    sFilter = sReport;
    // The report the preview opens: "Ventas" gives "Ventas.html", used by ButtonOkClick.
    sFile = sReport + QStringLiteral(".html");
    // No definition row means no parameter lines: the dataset gets no fields and the panel keeps
    // only its hidden item.
    const QStringList lines = query->IsEmpty() ? QStringList()
                                               : parameterLines(query->FieldByName(QStringLiteral("Informe"))->AsString());

    // The panel takes its place in the window now: a lookup's list is as wide as the panel.
    layout()->activate();
    ClientDataSetParams->ClearFields();
    // All field definitions are declared before CreateDataSet; addParameter runs only afterwards
    // because it writes into the fields.
    for (const QString &line : lines) {
        const FieldProperties items(line, FieldProperties::LineBreaks::CrLf);
        const QString name = items.value(QStringLiteral("Nombre"));
        const QString type = items.value(QStringLiteral("Tipo"));
        if (type == TypeText)
            ClientDataSetParams->AddFieldDef(name, TFieldType::ftString, 255);
        else if (type == TypeDate)
            ClientDataSetParams->AddFieldDef(name, TFieldType::ftDate);
        else if (type == TypeBoolean)
            ClientDataSetParams->AddFieldDef(name, TFieldType::ftBoolean);
        // Every line, whatever its type, gets its LABEL field as text of up to 255 characters.
        ClientDataSetParams->AddFieldDef(name + LabelSuffix, TFieldType::ftString, 255);
    }
    ClientDataSetParams->CreateDataSet();
    // One empty record is appended so every later Edit/Post works on it.
    ClientDataSetParams->Append();
    ClientDataSetParams->Post();

    for (const QString &line : lines)
        addParameter(line);

    // Applied after addParameter, so a name given here wins over a line's "Valor" and a pick
    // list's first entry; LABEL fields can be named too, and an empty value leaves a field as it
    // was.
    const FieldProperties defaults(sDefaultValues, FieldProperties::LineBreaks::CrLf);
    if (!sDefaultValues.isEmpty()) {
        ClientDataSetParams->Edit();
        for (TField *field : ClientDataSetParams->Fields()->list()) {
            const QString value = defaults.value(field->FieldName());
            if (!value.isEmpty())
                field->setAsString(value);
        }
        ClientDataSetParams->Post();
    }

    // 25 pixels per item plus 90: three parameters and the hidden item give 4 * 25 + 90 = 190
    // pixels.
    resize(width(), 25 * int(wwRecordViewPanel->Items().size()) + 90);
    wwRecordViewPanel->RebuildControls();
    // Keys reach the window itself while no control has the focus.
    installEventFilter(this);
    // Runs after RebuildControls so the controls it has just made also send their keys to
    // eventFilter.
    for (QWidget *control : findChildren<QWidget *>())
        control->installEventFilter(this);
}

// Adds the panel item for one definition line and picks its control: text whose "Valores" holds a
// SELECT becomes a lookup list, other text with "Valores" a pick list, a date a date-time control,
// a yes/no a check box; a non-empty "Valor" is then written into the field.
void TQFormInforme::addParameter(const QString &line)
{
    const FieldProperties items(line, FieldProperties::LineBreaks::CrLf);
    const QString name = items.value(QStringLiteral("Nombre"));
    const QString type = items.value(QStringLiteral("Tipo"));
    const QString values = items.value(QStringLiteral("Valores"));
    const QString value = items.value(QStringLiteral("Valor"));

    auto *item = new TwwRecordViewItem;
    item->Caption = items.value(QStringLiteral("Etiqueta"));
    item->FieldName = name;
    wwRecordViewPanel->AddItem(item);
    if (type == TypeText && values.contains(QStringLiteral("SELECT "))) {
        // The placeholder "{sID_IDIOMAS}" in the statement text is replaced with the data module's
        // sID_IDIOMAS before it runs.
        const QString sql = QString(values).replace(QStringLiteral("{sID_IDIOMAS}"), DataModuleMain->sID_IDIOMAS);
        TFDQuery *lookup = nullptr;
        DataModuleMain->SetQuery(lookup, sql, this, nullptr, false);
        // The lookup's statement comes with the report's definition: it may only read.
        ReadOnlyQuery::open(lookup);
        auto *source = new TDataSource(this);
        source->setDataSet(lookup);
        // The first column is the key kept in the field; the second, or the first again when the
        // statement returns one column, is what the list shows.
        const QString keyColumn = lookup->Fields()->Fields(0)->FieldName();
        const QString shownColumn = lookup->Fields()->Fields(lookup->FieldCount() > 1 ? 1 : 0)->FieldName();
        item->ControlType = TwwRecordViewItem::ctLookupCombo;
        item->LookupField = keyColumn;
        item->LookupSource = source;
        // The shown column spans the panel's width, which is why BuildForm activates the layout
        // first; the key column follows it untitled.
        item->DropDownColumns = {{shownColumn, wwRecordViewPanel->width(), shownColumn}, {keyColumn, -1, QString()}};
    } else if (type == TypeText && !values.isEmpty()) {
        item->ControlType = TwwRecordViewItem::ctCombo;
        // "Alta;Baja" gives the list "Alta", "Baja" and the field starts at "Alta"; split returns
        // at least one entry, so constFirst has one.
        item->PickList = values.split(QLatin1Char(';'));
        ClientDataSetParams->Edit();
        ClientDataSetParams->FieldByName(name)->setAsString(item->PickList.constFirst());
        ClientDataSetParams->Post();
    } else if (type == TypeDate) {
        item->ControlType = TwwRecordViewItem::ctDateTime;
    } else if (type == TypeBoolean) {
        item->ControlType = TwwRecordViewItem::ctCheckBox;
    }
    // "Valor" overrides the pick list's first entry; a date goes through defaultDate at midnight,
    // e.g. "01/03" gives 1 March of this year at 00:00, and a malformed one throws.
    if (!value.isEmpty()) {
        ClientDataSetParams->Edit();
        if (type == TypeDate)
            ClientDataSetParams->FieldByName(name)->setAsDateTime(QDateTime(defaultDate(value, name), QTime(0, 0)));
        else
            ClientDataSetParams->FieldByName(name)->setAsString(value);
        ClientDataSetParams->Post();
    }
}

void TQFormInforme::ButtonOkClick()
{
    DataModuleMain->qLoadMask(QStringLiteral("Procesando..."), true);
    // What the controls still hold goes into the fields first.
    ClientDataSetParams->Edit();
    ClientDataSetParams->Post();
    ClientDataSetParams->Edit();
    // Each item with a value field, a LABEL field and a control fills its LABEL field; anything
    // else is skipped.
    for (const TwwRecordViewItem *item : wwRecordViewPanel->Items()) {
        TField *valueField = ClientDataSetParams->FindField(item->FieldName);
        TField *labelField = ClientDataSetParams->FindField(item->FieldName + LabelSuffix);
        if (!valueField || !labelField || !item->Control())
            continue;
        // For a lookup list the label is the text the control shows, not the key kept in the
        // field; any other control's label mirrors the value as text.
        if (const auto *lookup = qobject_cast<const TwwLookupComboEdit *>(item->Control()))
            labelField->setAsString(lookup->text());
        else if (item->ControlType == TwwRecordViewItem::ctCombo)
            labelField->setAsString(QString::number(item->PickList.indexOf(valueField->AsString())));
        else
            labelField->setAsString(valueField->AsString());
    }
    ClientDataSetParams->Post();
    // The parameter dataset is the only query passed, with the report file set by BuildForm.
    DataModuleMain->qPreview(sFile, false, QString(), QString(), true, 1, {ClientDataSetParams}, false);
}

void TQFormInforme::Button1Click()
{
    close();
}

void TQFormInforme::ActionCloseExecute()
{
    close();
}

void TQFormInforme::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QCoreApplication::processEvents();
}

bool TQFormInforme::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next control, as Tab does, and presses the button that has the focus ("Ver"
    // comes after the last parameter); a drop-down list keeps its own Enter.
    auto *control = qobject_cast<QWidget *>(watched);
    // Only key presses of widgets whose window is this one are taken; a drop-down list that opens
    // as a window of its own fails the check.
    if (event->type() == QEvent::KeyPress && control && control->window() == this) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto *button = qobject_cast<QPushButton *>(control))
                button->click();
            else
                focusNextChild();
            // Returning true swallows the key, so the control never sees this Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
