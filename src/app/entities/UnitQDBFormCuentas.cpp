/*
 * Builds the account record window: a 374 by 192 frame with the account key bound to ID_CUENTAS
 * and the description bound to Descripcion. Each field has its label at x 15 and its edit at x
 * 120.
 */
#include "UnitQDBFormCuentas.h"

#include "RecordLayout.h"
#include "TButton.h"
#include "TLabel.h"
#include "TTabControl.h"
#include "TwwEdit.h"

TQDBFormCuentas::TQDBFormCuentas(QWidget *AOwner) : TQDBForm(AOwner)
{
    RecordLayout layout(this);
    QWidget *page = layout.frame(374, 192, TabControl, ButtonAceptar, ButtonCancelar);

    LabelCuenta = layout.label(page, "LabelCuenta", QStringLiteral("Cuenta:"), 15, 15);
    DBEditCuenta = layout.bound<TwwEdit>(page, "DBEditCuenta", QStringLiteral("ID_CUENTAS"), QRect(120, 15, 200, 24));
    LabelDescripcion = layout.label(page, "LabelDescripcion", QStringLiteral("Descripción:"), 15, 50);
    wwEditDescripcion
        = layout.bound<TwwEdit>(page, "wwEditDescripcion", QStringLiteral("Descripcion"), QRect(120, 50, 230, 24));
    // The user starts on the key, then the description, then the buttons.
    RecordLayout::tabOrder({DBEditCuenta, wwEditDescripcion, ButtonAceptar, ButtonCancelar});
}
