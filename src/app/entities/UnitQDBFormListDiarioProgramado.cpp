#include "UnitQDBFormListDiarioProgramado.h"

#include "TFDTable.h"
#include "UnitDataModuleMain.h"
#include "UnitQDBFormDiarioProgramado.h"

TQDBFormListDiarioProgramado::TQDBFormListDiarioProgramado(QWidget *AOwner) : TQDBFormListDiario(AOwner)
{
    setWindowTitle(QStringLiteral("Ingresos y gastos periódicos"));
    QueryMaster->setSQL(QStringLiteral("SELECT * FROM DiarioProgramado\r\nORDER BY Fecha DESC"));
    wwDataGrid->BeginUpdate();
    TwwColumn *periodicidad = wwDataGrid->AddColumn(QStringLiteral("Periodicidad"), QStringLiteral("Periodicidad"));
    periodicidad->setWidth(140);
    wwDataGrid->MoveColumn(wwDataGrid->ColumnIndex(periodicidad), 0);
    wwDataGrid->ColumnByFieldName(QStringLiteral("ID_DIARIO"))->setTitle(QStringLiteral("Id."));
    wwDataGrid->EndUpdate();
}

void TQDBFormListDiarioProgramado::FormCreate(QObject *Sender)
{
    // The journal's opening: it pulls the journal and gives the grid the journal's own fields.
    TQDBFormListDiario::FormCreate(Sender);
    sTabla = QStringLiteral("DIARIOPROGRAMADO");
    sClave = QStringLiteral("ID_DIARIO");
    sSQL = QueryMaster->SQL();
    pDataSetToUpdate = DataModuleMain->DiarioProgramado;
    sFirstID = QStringLiteral("0001");
    delete pFormEdit;
    pFormEdit = TForm::Create<TQDBFormDiarioProgramado>(this);
    pFormEdit->setTagString(QStringLiteral("FormDiarioProgramado"));
    // Its controls for the user's fields bind to the edited row, which it gets first.
    SetDataSources();
    pFormEdit->CreateRelatedComponents(sTabla, DataSourceMaster);
}
