/*
 * Sets up the list of counterparties over every row of "Remitentes" and hands the editing of a
 * record to the counterparty window. The constructor gives the window its title, its query and its
 * grid columns. FormCreate then registers the table, the key column, the dataset, the first key
 * and the record window, and only after that runs the framework's opening.
 */
#include "UnitQDBFormListRemitentes.h"

#include "ListLayout.h"
#include "TFDTable.h"
#include "UnitDataModuleMain.h"
#include "UnitQDBFormRemitentes.h"

TQDBFormListRemitentes::TQDBFormListRemitentes(QWidget *AOwner) : TQDBFormList(AOwner)
{
    setWindowTitle(QStringLiteral("Comercios, proveedores y otros remitentes"));
    QueryMaster->setSQL(QStringLiteral("SELECT * FROM Remitentes"));
    ListLayout::addColumns(wwDataGrid,
        {{"PartitionKey"}, {"RowKey"}, {"Timestamp"}, {"ID_REMITENTES"}, {"Nombre", "Nombre", 200}, {"Direccion"},
            {"CodigoPostal"}, {"Ciudad"}, {"Provincia"}, {"Contacto", "Contacto", 200}, {"Telefono", "Teléfono", 140},
            {"Movil", "Móvil", 140}, {"Fax", "Fax", 140}, {"Email", "Email", 140}, {"Web", "Web", 140},
            {"Entidad"}, {"NumeroCuenta"}, {"Observaciones", "Observaciones", 140}, {"ID_CONCEPTOS"},
            {"ID_CONCEPTOS_BASE"}, {"CONCEPTOSConcepto"}, {"CONCEPTOSDetalle"}, {"CONCEPTOSImporte"},
            {"ID_CUENTAS"}});
}

void TQDBFormListRemitentes::FormCreate(QObject *Sender)
{
    // These settings are made before TQDBFormList::FormCreate runs, which is the reverse of the
    // journal lists' order.
    ListLayout::prepare<TQDBFormRemitentes>(
        this, {"REMITENTES", "ID_REMITENTES", DataModuleMain->Remitentes, "00001", "FormRemitentes"});
    TQDBFormList::FormCreate(Sender);
}
