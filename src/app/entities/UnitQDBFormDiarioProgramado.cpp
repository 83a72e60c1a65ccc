/*
 * Builds the scheduled entry window by reshaping the journal entry window that the base
 * constructor made. The window, tab control and bottom strip grow by 32 pixels, and every page
 * control drops one 35-pixel row. Periodicity and start date then fill the freed first row.
 * FormCreate sets the periodicity combo's table before the journal's own creation. FormShow hides
 * Crear otro apunte again after the journal's FormShow may have shown it.
 */
#include "UnitQDBFormDiarioProgramado.h"

#include "RecordLayout.h"
#include "TButton.h"
#include "TCheckBox.h"
#include "TLabel.h"
#include "TTabControl.h"
#include "TwwCalendarEdit.h"
#include "TwwComboEdit.h"
#include "TwwEdit.h"

namespace {
constexpr int ExtraHeight = 32, RowHeight = 35, FirstRow = 15, EditHeight = 24;
}

TQDBFormDiarioProgramado::TQDBFormDiarioProgramado(QWidget *AOwner) : TQDBFormDiario(AOwner)
{
    // The journal's rows move down one row; the periodicity and the start date take the first.
    resize(width(), height() + ExtraHeight);
    TabControl->resize(TabControl->width(), TabControl->height() + ExtraHeight);
    // The buttons and the checkbox belong to the window, not the page, so they move by hand with
    // the strip.
    for (QWidget *control : {static_cast<QWidget *>(ButtonAceptar), static_cast<QWidget *>(ButtonCancelar),
             static_cast<QWidget *>(CheckBoxContinuo)})
        control->move(control->x(), control->y() + ExtraHeight);
    QWidget *page = TabControl->widget(0);
    // Only the page's direct children move; LayoutInfo carries its label and checkbox with it.
    // This runs before the new controls exist, so they stay in the first row.
    for (QWidget *control : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->move(control->x(), control->y() + RowHeight);
    LabelFecha->setText(QStringLiteral("Próxima fecha:"));
    // The longer text needs a wider label.
    LabelFecha->adjustSize();

    const RecordLayout layout(this);
    LabelPeriodicidad = layout.label(page, "LabelPeriodicidad", QStringLiteral("Periodicidad:"), 15, FirstRow);
    wwComboEditPeriodicidad = layout.lookupCombo(page, "wwComboEditPeriodicidad", QStringLiteral("Periodicidad"),
        QRect(130, FirstRow, 200, EditHeight), QString());
    LabelInicio = layout.label(page, "LabelInicio", QStringLiteral("Fecha de inicio:"), 360, FirstRow);
    wwCalendarEditInicio = layout.bound<TwwCalendarEdit>(
        page, "wwCalendarEditInicio", QStringLiteral("FechaInicio"), QRect(480, FirstRow, 130, EditHeight));

    // Unchecked as well as hidden, so anything that reads it gets false.
    CheckBoxContinuo->setChecked(false);
    CheckBoxContinuo->setVisible(false);
    // The new first-row controls lead the order; the hidden checkbox is left out.
    RecordLayout::tabOrder({wwComboEditPeriodicidad, wwCalendarEditInicio, wwCalendarEdit, wwComboEditRemitentes,
        wwComboEditConceptos, wwEditDetalle, wwComboEditCuentas, wwEditImporte, ButtonAceptar, ButtonCancelar});
}

void TQDBFormDiarioProgramado::FormCreate(QObject *Sender)
{
    wwComboEditPeriodicidad->setTagString(QStringLiteral("Table=Periodicidad,KeyFrom=ID_Periodicidad"));
    TQDBFormDiario::FormCreate(Sender);
}

void TQDBFormDiarioProgramado::FormShow(QObject *Sender)
{
    TQDBFormDiario::FormShow(Sender);
    // Undoes the journal's FormShow, which shows the checkbox in create mode.
    CheckBoxContinuo->setVisible(false);
}
