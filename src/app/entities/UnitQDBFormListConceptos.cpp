/*
 * Sets up the usual concepts list: its query sorted by concept name, three columns, and a draw
 * hook that turns the type codes into words. FormCreate fills the list's setup with the concept
 * record window and "00001" as first id before the base creation.
 */
#include "UnitQDBFormListConceptos.h"

#include "ListLayout.h"
#include "TFDTable.h"
#include "UnitDataModuleMain.h"
#include "UnitQDBFormConceptos.h"

TQDBFormListConceptos::TQDBFormListConceptos(QWidget *AOwner) : TQDBFormList(AOwner)
{
    setWindowTitle(QStringLiteral("Conceptos habituales"));
    QueryMaster->setSQL(QStringLiteral("SELECT * FROM Conceptos\r\nORDER BY Concepto"));
    ListLayout::addColumns(
        wwDataGrid, {{"ID_CONCEPTOS_BASE", "Tipo", 100}, {"Concepto", "Concepto", 200}, {"Detalle", "Detalle", 200}});
    // The lambda forwards the grid's draw callback to the member function.
    wwDataGrid->OnCustomDrawCell = [this](QObject *Sender, TwwCustomDrawCellAttributes &CellAttributes) {
        wwDataGridCustomDrawCell(Sender, CellAttributes);
    };
}

void TQDBFormListConceptos::FormCreate(QObject *Sender)
{
    ListLayout::prepare<TQDBFormConceptos>(
        this, {"CONCEPTOS", "ID_CONCEPTOS", DataModuleMain->Conceptos, "00001", "FormConceptos"});
    TQDBFormList::FormCreate(Sender);
}

void TQDBFormListConceptos::wwDataGridCustomDrawCell(QObject *, TwwCustomDrawCellAttributes &CellAttributes)
{
    // A cell with no column, or in any other column, keeps its text; the field name matches
    // regardless of case.
    if (!CellAttributes.Column
        || CellAttributes.Column->FieldName().compare(QLatin1String("ID_CONCEPTOS_BASE"), Qt::CaseInsensitive) != 0)
        return;
    // Any text other than "-" or "+" is drawn unchanged.
    if (CellAttributes.Text == QLatin1String("-")) {
        CellAttributes.Text = QStringLiteral("Gasto");
        CellAttributes.FontColor = QColor(255, 0, 0);
    } else if (CellAttributes.Text == QLatin1String("+")) {
        CellAttributes.Text = QStringLiteral("Ingreso");
        CellAttributes.FontColor = QColor(0, 128, 0);
    }
}
