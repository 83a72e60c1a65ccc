/*
 * Builds the journal record window and completes it when the form is created and shown. The
 * constructor lays out six rows at 35-pixel steps, a disabled box beside them that shows the
 * concept's income sign, and Crear otro apunte in the bottom strip. FormCreate gives the three
 * lookup combos their tables before the base creation. FormShow shows that checkbox only when a
 * new entry is being made.
 */
#include "UnitQDBFormDiario.h"

#include "RecordLayout.h"
#include "RecordMode.h"
#include "TButton.h"
#include "TCheckBox.h"
#include "TLabel.h"
#include "TTabControl.h"
#include "TwwCalendarEdit.h"
#include "TwwCheckbox.h"
#include "TwwComboEdit.h"
#include "TwwEdit.h"

namespace {
constexpr int LabelLeft = 15, ControlLeft = 130, RowHeight = 35, FirstRow = 15, EditHeight = 24;

// Turns a row index into a control rectangle: row 2 with width 300 gives x 130, y 15 + 2 * 35 =
// 85, 300 by 24. Width 0 is used only to take a row's y for its label.
QRect row(int index, int width)
{
    return QRect(ControlLeft, FirstRow + index * RowHeight, width, EditHeight);
}
}

TQDBFormDiario::TQDBFormDiario(QWidget *AOwner) : TQDBForm(AOwner)
{
    RecordLayout layout(this);
    QWidget *page = layout.frame(700, 305, TabControl, ButtonAceptar, ButtonCancelar);

    LabelFecha = layout.label(page, "LabelFecha", QStringLiteral("Fecha:"), LabelLeft, row(0, 0).y());
    wwCalendarEdit = layout.bound<TwwCalendarEdit>(page, "wwCalendarEdit", QStringLiteral("Fecha"), row(0, 130));
    // Bound to the entry's key but hidden; it shares the date row and is left out of the tab
    // order.
    DBEditCodigo = layout.bound<TwwEdit>(page, "DBEditCodigo", QStringLiteral("ID_DIARIO"), row(0, 100));
    DBEditCodigo->setVisible(false);
    LabelRemitente = layout.label(page, "LabelRemitente", QStringLiteral("Remitente:"), LabelLeft, row(1, 0).y());
    // The combo shows the counterparty name from the joined field; the search text goes to its
    // search button as given.
    wwComboEditRemitentes = layout.lookupCombo(page, "wwComboEditRemitentes", QStringLiteral("REMITENTESNombre"),
        row(1, 300), QStringLiteral("Function=SeleccionarRemitente,Field=ID_REMITENTES"));
    LabelConcepto = layout.label(page, "LabelConcepto", QStringLiteral("Concepto:"), LabelLeft, row(2, 0).y());
    wwComboEditConceptos = layout.lookupCombo(page, "wwComboEditConceptos", QStringLiteral("CONCEPTOSConcepto"),
        row(2, 300), QStringLiteral("Function=SeleccionarConcepto,Field=ID_CONCEPTOS"));
    LabelDetalle = layout.label(page, "LabelDetalle", QStringLiteral("Detalle:"), LabelLeft, row(3, 0).y());
    wwEditDetalle = layout.bound<TwwEdit>(page, "wwEditDetalle", QStringLiteral("CONCEPTOSDetalle"), row(3, 300));
    LabelCuenta = layout.label(page, "LabelCuenta", QStringLiteral("Cuenta:"), LabelLeft, row(4, 0).y());
    // The empty search text gives the account combo no search buttons.
    wwComboEditCuentas
        = layout.lookupCombo(page, "wwComboEditCuentas", QStringLiteral("ID_CUENTAS"), row(4, 200), QString());
    LabelImporte = layout.label(page, "LabelImporte", QStringLiteral("Importe:"), LabelLeft, row(5, 0).y());
    wwEditImporte = layout.bound<TwwEdit>(page, "wwEditImporte", QStringLiteral("Importe"), row(5, 150));
    // Uses the same display format as the list's Importe column, right-aligned like a number.
    wwEditImporte->setDisplayFormat(QStringLiteral("qMoneyTotal"));
    wwEditImporte->setAlignment(Qt::AlignRight);

    // Shows whether the entry marks income; disabled, so the user cannot change it.
    LayoutInfo = new QWidget(page);
    LayoutInfo->setObjectName(QStringLiteral("LayoutInfo"));
    // Right of the counterparty and concept rows and two rows high: y 50 to 120.
    LayoutInfo->setGeometry(450, row(1, 0).y(), 220, 2 * RowHeight);
    LayoutInfo->setEnabled(false);
    LabelComercio = layout.label(LayoutInfo, "LabelComercio", QStringLiteral("(Comercio, proveedor, ...)"), 0, 0);
    CheckBoxEsIngreso = layout.bound<TwwCheckbox>(
        LayoutInfo, "CheckBoxEsIngreso", QStringLiteral("ID_CONCEPTOS_BASE"), QRect(0, RowHeight, 200, EditHeight));
    CheckBoxEsIngreso->setText(QStringLiteral("Es un ingreso"));
    // "+" shows as checked, "-" as unchecked.
    CheckBoxEsIngreso->setValueChecked(QStringLiteral("+"));
    CheckBoxEsIngreso->setValueUnchecked(QStringLiteral("-"));

    CheckBoxContinuo = new TCheckBox(QStringLiteral("Crear otro apunte"), this);
    CheckBoxContinuo->setObjectName(QStringLiteral("CheckBoxContinuo"));
    // The strip starts at 305 - 50 = 255, so the checkbox spans 268 to 292, centred like the
    // buttons at 265 to 295.
    CheckBoxContinuo->setGeometry(LabelLeft, layout.bottomStripTop() + 13, 200, EditHeight);
    // Checked by default, so new entries follow one another until the user unchecks it.
    CheckBoxContinuo->setChecked(true);

    RecordLayout::tabOrder({wwCalendarEdit, wwComboEditRemitentes, wwComboEditConceptos, wwEditDetalle,
        wwComboEditCuentas, wwEditImporte, CheckBoxContinuo, ButtonAceptar, ButtonCancelar});
}

void TQDBFormDiario::FormCreate(QObject *Sender)
{
    // Each tag names a combo's lookup table and key field; all three are set before the base
    // creation runs.
    wwComboEditRemitentes->setTagString(QStringLiteral("Table=Remitentes,KeyFrom=Nombre"));
    wwComboEditConceptos->setTagString(QStringLiteral("Table=Conceptos,KeyFrom=Concepto"));
    wwComboEditCuentas->setTagString(QStringLiteral("Table=Cuentas,KeyFrom=ID_CUENTAS"));
    TQDBForm::FormCreate(Sender);
}

void TQDBFormDiario::FormShow(QObject *Sender)
{
    // The base FormShow runs first; then the checkbox is shown only when the window's Tag holds
    // the create mode.
    TQDBForm::FormShow(Sender);
    CheckBoxContinuo->setVisible(RecordMode(Tag()) == RecordMode::Create);
}
