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
    sTabla = QStringLiteral("CUENTAS");
    sClave = QStringLiteral("ID_CUENTAS");
    sSQL = QueryMaster->SQL();
    pDataSetToUpdate = DataModuleMain->Cuentas;
    sFirstID = QStringLiteral("00001");
    pFormEdit = TForm::Create<TQDBFormCuentas>(this);
    pFormEdit->setTagString(QStringLiteral("FormCuentas"));
    SetDataSources();
    TQDBFormList::FormCreate(Sender);
}
