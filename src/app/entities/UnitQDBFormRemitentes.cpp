/*
 * Builds the counterparty record window in code: a 760 by 397 frame with a tab page and accept and
 * cancel buttons, ten labelled edits in two columns of five rows, and a group box below them for
 * the usual operation. Each edit is bound to the field named in its call. The tab order runs down
 * the left column, then the right one, then the group box, then the buttons. FormCreate tags the
 * two lookups with their tables before the base form's opening runs.
 */
#include "UnitQDBFormRemitentes.h"

#include "RecordLayout.h"
#include "TButton.h"
#include "TLabel.h"
#include "TTabControl.h"
#include "TwwComboEdit.h"
#include "TwwEdit.h"

#include <QGroupBox>

namespace {
// Rows are 33 pixels apart from a top of 15. For example, row 3 sits at 15 + 3 * 33 = 114, and
// each edit is 24 high, which leaves a 9 pixel gap.
constexpr int RowHeight = 33, FirstRow = 15, EditHeight = 24;

struct Column {
    int labelLeft;
    int controlLeft;
    int width;
};
// Each column puts its labels at labelLeft and its edits at controlLeft with its own width. The
// left edits therefore span 110 to 350 and the right edits 470 to 730.
constexpr Column Left{15, 110, 240}, Right{385, 470, 260};
}

TQDBFormRemitentes::TQDBFormRemitentes(QWidget *AOwner) : TQDBForm(AOwner)
{
    RecordLayout layout(this);
    QWidget *page = layout.frame(760, 397, TabControl, ButtonAceptar, ButtonCancelar);

    // The label and the control share the top derived from row, so each pair lines up.
    const auto edit = [&](const Column &column, int row, const char *label, const char *name, const char *text,
                          const char *field) {
        const int top = FirstRow + row * RowHeight;
        layout.label(page, label, QString::fromUtf8(text), column.labelLeft, top);
        return layout.bound<TwwEdit>(
            page, name, QLatin1String(field), QRect(column.controlLeft, top, column.width, EditHeight));
    };
    DBEditNombre = edit(Left, 0, "LabelNombre", "DBEditNombre", "Nombre:", "Nombre");
    wwEditContacto = edit(Left, 1, "LabelContacto", "wwEditContacto", "Contacto:", "Contacto");
    DBEditDireccion = edit(Left, 2, "LabelDireccion", "DBEditDireccion", "Dirección:", "Direccion");
    DBEditCiudad = edit(Left, 3, "LabelCiudad", "DBEditCiudad", "Ciudad:", "Ciudad");
    DBEditNotas = edit(Left, 4, "LabelNotas", "DBEditNotas", "Notas:", "Observaciones");
    DBEditTelefono = edit(Right, 0, "LabelTelefono", "DBEditTelefono", "Teléfono:", "Telefono");
    DBEditMovil = edit(Right, 1, "LabelMovil", "DBEditMovil", "Móvil:", "Movil");
    DBEditFax = edit(Right, 2, "LabelFax", "DBEditFax", "Fax:", "Fax");
    DBEditWeb = edit(Right, 3, "LabelWeb", "DBEditWeb", "Web:", "Web");
    wwEditEmail = edit(Right, 4, "LabelEmail", "wwEditEmail", "Email:", "Email");

    GroupBoxOperacion = new QGroupBox(QStringLiteral("Operación habitual a realizar"), page);
    GroupBoxOperacion->setObjectName(QStringLiteral("GroupBoxOperacion"));
    // The top is 15 + 5 * 33 + 5 = 185, just under the last row, whose edit ends at 147 + 24 =
    // 171. The width of 715 reaches from 15 to 730, the right edge of the right-hand edits.
    GroupBoxOperacion->setGeometry(Left.labelLeft, FirstRow + 5 * RowHeight + 5, 715, 125);
    layout.label(GroupBoxOperacion, "LabelConcepto", QStringLiteral("Concepto:"), 15, 25);
    wwComboEditConceptos = layout.lookupCombo(GroupBoxOperacion, "wwComboEditConceptos",
        QStringLiteral("CONCEPTOSConcepto"), QRect(110, 25, 300, EditHeight),
        QStringLiteral("Function=SeleccionarConcepto,Field=ID_CONCEPTOS"));
    layout.label(GroupBoxOperacion, "LabelDetalle", QStringLiteral("Detalle:"), 15, 60);
    wwEditDetalle = layout.bound<TwwEdit>(
        GroupBoxOperacion, "wwEditDetalle", QStringLiteral("CONCEPTOSDetalle"), QRect(110, 60, 300, EditHeight));
    layout.label(GroupBoxOperacion, "LabelCuenta", QStringLiteral("Cuenta:"), 15, 95);
    // The account lookup gets an empty string here; its table and key are set in FormCreate.
    wwComboEditCuentas = layout.lookupCombo(GroupBoxOperacion, "wwComboEditCuentas", QStringLiteral("ID_CUENTAS"),
        QRect(110, 95, 200, EditHeight), QString());

    RecordLayout::tabOrder({DBEditNombre, wwEditContacto, DBEditDireccion, DBEditCiudad, DBEditNotas, DBEditTelefono,
        DBEditMovil, DBEditFax, DBEditWeb, wwEditEmail, wwComboEditConceptos, wwEditDetalle, wwComboEditCuentas,
        ButtonAceptar, ButtonCancelar});
}

void TQDBFormRemitentes::FormCreate(QObject *Sender)
{
    // Both lookups get their tags before TQDBForm::FormCreate runs.
    wwComboEditConceptos->setTagString(QStringLiteral("Table=Conceptos,KeyFrom=Concepto"));
    wwComboEditCuentas->setTagString(QStringLiteral("Table=Cuentas,KeyFrom=ID_CUENTAS"));
    TQDBForm::FormCreate(Sender);
}
