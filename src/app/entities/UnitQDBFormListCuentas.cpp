/*
 * Sets up the accounts list: every row of Cuentas in no set order, the key and description as
 * visible 300-pixel columns, and PartitionKey, RowKey and Timestamp as hidden columns. FormCreate
 * links the account record window.
 */
#include "UnitQDBFormListCuentas.h"

#include "ListLayout.h"
#include "TFDTable.h"
#include "UnitDataModuleMain.h"
#include "UnitQDBFormCuentas.h"

TQDBFormListCuentas::TQDBFormListCuentas(QWidget *AOwner) : TQDBFormList(AOwner)
{
    setWindowTitle(QStringLiteral("Cuentas"));
    QueryMaster->setSQL(QStringLiteral("SELECT * FROM Cuentas"));
    ListLayout::addColumns(wwDataGrid,
        {{"PartitionKey"}, {"RowKey"}, {"Timestamp"}, {"ID_CUENTAS", "Cuenta", 300},
            {"Descripcion", "Descripción", 300}});
}

void TQDBFormListCuentas::FormCreate(QObject *Sender)
{
    ListLayout::prepare<TQDBFormCuentas>(
        this, {"CUENTAS", "ID_CUENTAS", DataModuleMain->Cuentas, "00001", "FormCuentas"});
    TQDBFormList::FormCreate(Sender);
}
