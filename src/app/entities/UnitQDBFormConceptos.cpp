/*
 * Builds the concept record window: a 511 by 231 frame with an income checkbox bound to EsIngreso,
 * and name and detail edits bound to Concepto and Detalle. Labels stand at x 15 and controls at x
 * 130.
 */
#include "UnitQDBFormConceptos.h"

#include "RecordLayout.h"
#include "TButton.h"
#include "TLabel.h"
#include "TTabControl.h"
#include "TwwCheckbox.h"
#include "TwwEdit.h"

TQDBFormConceptos::TQDBFormConceptos(QWidget *AOwner) : TQDBForm(AOwner)
{
    RecordLayout layout(this);
    QWidget *page = layout.frame(511, 231, TabControl, ButtonAceptar, ButtonCancelar);

    // The checkbox has no separate label; its own text sits beside it.
    CheckBoxEsIngreso
        = layout.bound<TwwCheckbox>(page, "CheckBoxEsIngreso", QStringLiteral("EsIngreso"), QRect(130, 15, 200, 24));
    CheckBoxEsIngreso->setText(QStringLiteral("Es un ingreso"));
    LabelNombre = layout.label(page, "LabelNombre", QStringLiteral("Nombre:"), 15, 50);
    EditNombre = layout.bound<TwwEdit>(page, "EditNombre", QStringLiteral("Concepto"), QRect(130, 50, 340, 24));
    LabelDetalle = layout.label(page, "LabelDetalle", QStringLiteral("Detalle:"), 15, 85);
    EditDetalle = layout.bound<TwwEdit>(page, "EditDetalle", QStringLiteral("Detalle"), QRect(130, 85, 340, 24));
    // The buttons come last, so Tab reaches them after every field.
    RecordLayout::tabOrder({CheckBoxEsIngreso, EditNombre, EditDetalle, ButtonAceptar, ButtonCancelar});
}
