/*
 * Sets up a list window over the CUENTAS table, keyed by ID_CUENTAS. The constructor gives the
 * master query its SQL. FormCreate then copies that SQL, points updates at the data module's
 * Cuentas and makes the record window as its child. It also binds the data sources, all before the
 * base FormCreate runs.
 */
#include "TQDBFormListPrueba.h"

#include "TFDTable.h"
#include "TQDBFormPrueba.h"
#include "UnitDataModuleMain.h"

TQDBFormListPrueba::TQDBFormListPrueba(QWidget *AOwner) : TQDBFormList(AOwner)
{
    setWindowTitle(QStringLiteral("Cuentas de prueba"));
    QueryMaster->setSQL(QStringLiteral("SELECT * FROM Cuentas\r\nORDER BY ID_CUENTAS"));
}

void TQDBFormListPrueba::FormCreate(QObject *Sender)
{
    sTabla = QStringLiteral("CUENTAS");
    sClave = QStringLiteral("ID_CUENTAS");
    sSQL = QueryMaster->SQL();
    pDataSetToUpdate = DataModuleMain->Cuentas;
    sFirstID = QStringLiteral("00001");
    pFormEdit = TForm::Create<TQDBFormPrueba>(this);
    pFormEdit->setTagString(QStringLiteral("FormPrueba"));
    SetDataSources();
    TQDBFormList::FormCreate(Sender);
}
