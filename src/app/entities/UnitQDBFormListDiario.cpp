/*
 * Sets up the journal list: its query sorted by date, its columns, a total of Importe in the grid
 * footer, and a timer that opens the next new entry. The footer stays hidden until
 * TimerAfterCreateTimer turns it on. From then on each open, post, delete and filter change
 * recomputes it through qUpdateFooter. qApplyUpdates reads Crear otro apunte before the base apply
 * and, if the entry was accepted, starts the timer for one more insert.
 */
#include "UnitQDBFormListDiario.h"

#include "DataSetFieldTotal.h"
#include "FloatFormat.h"
#include "ListLayout.h"
#include "RecordMode.h"
#include "TCheckBox.h"
#include "TFDTable.h"
#include "TMessageBox.h"
#include "UnitDataModuleMain.h"
#include "UnitQDBFormDiario.h"

#include <QAction>
#include <QTimer>

namespace {
constexpr int FooterHeight = 30;
// Footer colours: green for a total above zero, red for zero or below.
const QColor PositiveTotal(0, 128, 0);
const QColor OtherTotal(255, 0, 0);
}

TQDBFormListDiario::TQDBFormListDiario(QWidget *AOwner) : TQDBFormList(AOwner)
{
    setWindowTitle(QStringLiteral("Mi diario contable"));
    // Entries of one day in one order on every device, whatever order the cache took them in.
    QueryMaster->setSQL(QStringLiteral("SELECT * FROM Diario\r\nORDER BY Fecha DESC, RowKey"));
    ListLayout::addColumns(wwDataGrid,
        {{"PartitionKey"}, {"RowKey"}, {"Timestamp"}, {"ID_DIARIO"}, {"Fecha", "Fecha", 100},
            {"ID_CUENTAS", "Cuenta", 100}, {"ID_REMITENTES"}, {"REMITENTESNombre", "Remitente", 200},
            {"ID_CONCEPTOS"}, {"ID_CONCEPTOS_BASE"}, {"CONCEPTOSConcepto", "Concepto", 200},
            {"CONCEPTOSDetalle", "Detalle", 120}, {"Importe", "Importe", 100}, {"Punteado"}});
    wwDataGrid->ColumnByFieldName(QStringLiteral("Importe"))->setDisplayFormat(QStringLiteral("qMoneyTotal"));
    // No footer room until TimerAfterCreateTimer gives it some.
    wwDataGrid->setFooterHeight(0);

    // Sums Importe over the master query's rows for the footer.
    m_total = new DataSetFieldTotal(QueryMaster, QStringLiteral("Importe"), this);
    m_total->setObjectName(QStringLiteral("Total"));
    connect(QueryMaster, &TDataSet::AfterOpen, this, [this](TDataSet *DataSet) { QueryMasterAfterOpen(DataSet); });
    connect(QueryMaster, &TDataSet::AfterPost, this, [this](TDataSet *DataSet) { QueryMasterAfterPost(DataSet); });
    connect(
        QueryMaster, &TDataSet::AfterDelete, this, [this](TDataSet *DataSet) { QueryMasterAfterDelete(DataSet); });

    TimerInsert = new QTimer(this);
    TimerInsert->setObjectName(QStringLiteral("TimerInsert"));
    // Used once per start: TimerInsertTimer stops it at the first tick, so each start triggers at
    // most one insert.
    TimerInsert->setInterval(100);
    connect(TimerInsert, &QTimer::timeout, this, [this] { TimerInsertTimer(TimerInsert); });
}

void TQDBFormListDiario::FormCreate(QObject *Sender)
{
    // An empty first id, unlike the other lists' "00001".
    ListLayout::prepare<TQDBFormDiario>(this, {"DIARIO", "ID_DIARIO", DataModuleMain->Diario, "", "FormDiario"});
    entryCheck.requiredFields = {QStringLiteral("Fecha"), QStringLiteral("Importe")};
    entryCheck.amountFields = {QStringLiteral("Importe")};
    TQDBFormList::FormCreate(Sender);
}

bool TQDBFormListDiario::qApplyUpdates()
{
    bool repeat = false;
    // Chains only a new entry whose window closed with OK, and only in this exact class, so a
    // subclass's list never chains entries.
    if (RecordMode(Tag()) == RecordMode::Create && pFormEdit && pFormEdit->ModalResult() == TMessageBox::mrOk
        && qstrcmp(metaObject()->className(), "TQDBFormListDiario") == 0) {
        // A record window of another class leaves repeat false.
        if (auto *record = qobject_cast<TQDBFormDiario *>(pFormEdit.data()))
            repeat = record->CheckBoxContinuo->isChecked();
    }
    const bool accepted = TQDBFormList::qApplyUpdates();
    // A refused entry is offered again as it was; the next one follows only an entry the cloud took.
    if (repeat && accepted)
        TimerInsert->start();
    return accepted;
}

void TQDBFormListDiario::TimerInsertTimer(QObject *)
{
    TimerInsert->stop();
    // With the insert action disabled the tick does nothing, and the chain of entries ends.
    if (DataSetInsert1->isEnabled())
        DataSetInsert1->trigger();
}

void TQDBFormListDiario::TimerAfterCreateTimer(QObject *Sender)
{
    // The footer is switched on only after the base step has run, then filled; before this
    // qUpdateFooter returns at once.
    TQDBFormList::TimerAfterCreateTimer(Sender);
    wwDataGrid->setFooterHeight(FooterHeight);
    wwDataGrid->setOptions(wwDataGrid->Options() | TwwDataGrid::dgShowFooter);
    qUpdateFooter();
}

void TQDBFormListDiario::SpeedButtonFiltrarClick(QObject *Sender)
{
    TQDBFormList::SpeedButtonFiltrarClick(Sender);
    qUpdateFooter();
}

void TQDBFormListDiario::ButtonFilterOkClick(QObject *Sender)
{
    // A filter the master query rejects leaves the rows unfiltered: the footer follows them as well.
    try {
        TQDBFormList::ButtonFilterOkClick(Sender);
    } catch (...) {
        qUpdateFooter();
        // Rethrows, so the caller still sees the error after the footer is brought up to date.
        throw;
    }
    qUpdateFooter();
}

void TQDBFormListDiario::EditValueKeyDown(QObject *Sender, int &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift)
{
    TQDBFormList::EditValueKeyDown(Sender, Key, KeyChar, Shift);
    qUpdateFooter();
}

void TQDBFormListDiario::ButtonFilterCancelClick(QObject *Sender)
{
    TQDBFormList::ButtonFilterCancelClick(Sender);
    qUpdateFooter();
}

void TQDBFormListDiario::QueryMasterAfterOpen(TDataSet *)
{
    qUpdateFooter();
}

void TQDBFormListDiario::QueryMasterAfterPost(TDataSet *)
{
    qUpdateFooter();
}

void TQDBFormListDiario::QueryMasterAfterDelete(TDataSet *)
{
    qUpdateFooter();
}

void TQDBFormListDiario::qUpdateFooter()
{
    // Without the footer option nothing is computed.
    if (!wwDataGrid->Options().testFlag(TwwDataGrid::dgShowFooter))
        return;
    TwwColumn *column = wwDataGrid->ColumnByFieldName(QStringLiteral("Importe"));
    if (!column)
        return;
    // Cleared first, so an empty total leaves a blank footer instead of the previous sum.
    column->setFooterValue(QString());
    // The rows in view, that is those the filter lets through; entries without an amount count as nothing.
    const DecimalTotal total = m_total->Total();
    if (total.IsEmpty())
        return;
    // A total of 12.5 shows in the data module's money format in green; 0 or -3 shows in red.
    column->setFooterValue(FloatFormat::format(DataModuleMain->sMoneyTotalFormat, total.Value()));
    wwDataGrid->setFooterFontColor(total.Sign() > 0 ? PositiveTotal : OtherTotal);
}
