// Ids and scheduled posting of the data module.
#include "UnitDataModuleMain.h"

#include "CodeIncrement.h"
#include "TDataSet.h"
#include "TFDConnection.h"
#include "TFDQuery.h"
#include "TField.h"
#include "TFields.h"

#include <QDate>

#include <memory>

namespace {
QString identifier(const QString &name)
{
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
}

// The next date of a scheduled entry. Steps are calendar days and months, never hours, so that a
// daylight-saving change between two dates moves neither the day nor the time of day. "Una vez" (and any
// word that is no periodicity) ends the schedule through its end date instead.
QDate nextDate(const QDate &date, const QString &periodicity, bool *endsSchedule)
{
    *endsSchedule = false;
    if (periodicity == QLatin1String("Semanal"))
        return date.addDays(7);
    if (periodicity == QLatin1String("Quincenal"))
        return date.addDays(15);
    static const QList<QPair<QString, int>> months = {
        {QStringLiteral("Mensual"), 1},    {QStringLiteral("Bimensual"), 2}, {QStringLiteral("Trimestral"), 3},
        {QStringLiteral("Semestral"), 6},  {QStringLiteral("Anual"), 12}};
    for (const auto &[word, count] : months) {
        if (periodicity == word)
            return date.addMonths(count);
    }
    *endsSchedule = true;
    return date;
}
}

QString TDataModuleMain::qGetNextDataBaseId(const QString &sTable, const QString &sField, const QString &sContains)
{
    if (TDataSet *dataSet = FindTableDataSet(sTable))
        QueryEntities(sTable, dataSet);
    QVariantList params;
    QString filter;
    if (!sContains.isEmpty()) {
        filter = QStringLiteral(" WHERE %1 LIKE ?").arg(identifier(sField));
        params << sContains;
    }
    const QVariant longest = FDConnectionLocal->ExecSQLScalar(
        QStringLiteral("SELECT MAX(Length(%1)) As L FROM %2 %3").arg(identifier(sField), identifier(sTable), filter), params);
    if (longest.isNull() || longest.toString().isEmpty())
        return QString();
    if (!sContains.isEmpty())
        filter = QStringLiteral(" AND %1 LIKE ?").arg(identifier(sField));
    params.prepend(longest);
    const QVariant highest = FDConnectionLocal->ExecSQLScalar(
        QStringLiteral("SELECT MAX(%1) AS Numero FROM %2 WHERE Length(%1)=? %3 ").arg(identifier(sField), identifier(sTable), filter),
        params);
    return CodeIncrement::IncrementCode(highest.toString());
}

QString TDataModuleMain::NextJournalId(const QDate &date)
{
    const QString prefix = date.toString(QStringLiteral("yyyyMMdd")).mid(2);
    const QString id = qGetNextDataBaseId(QStringLiteral("DIARIO"), QStringLiteral("ID_DIARIO"), prefix + QLatin1Char('%'));
    return id.isEmpty() ? prefix + QStringLiteral("0001") : id;
}

void TDataModuleMain::qAutomaticInvoices()
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    TFDQuery *due = nullptr;
    TFDQuery *journal = nullptr;
    SetQuery(due, QStringLiteral("SELECT * FROM DIARIOPROGRAMADO WHERE (Fecha < FechaFin OR FechaFin IS NULL) AND Fecha <= '")
                      + today + QStringLiteral("' "),
             this, nullptr, false);
    const std::unique_ptr<TFDQuery> dueOwner(due);
    SetQuery(journal, QStringLiteral("SELECT * FROM DIARIO WHERE ID_DIARIO = NULL"), this, nullptr, false);
    const std::unique_ptr<TFDQuery> journalOwner(journal);
    due->Open();
    journal->Open();
    int count = 0;
    due->First();
    while (!due->Eof()) {
        const QString id = NextJournalId(due->FieldByName(QStringLiteral("Fecha"))->AsDateTime().date());
        journal->Append();
        TFields *fields = journal->Fields();
        for (int i = 0; i < fields->Count(); ++i) {
            TField *target = fields->Fields(i);
            if (TField *source = due->FindField(target->FieldName()))
                target->setValue(source->Value());
        }
        journal->FieldByName(QStringLiteral("ID_DIARIO"))->setAsString(id);
        journal->FieldByName(QStringLiteral("PartitionKey"))->setAsString(sPartitionKey);
        journal->FieldByName(QStringLiteral("RowKey"))->setAsString(GenRowOrderedDesc());
        journal->Post();
        SaveEntities(journal, QStringLiteral("DIARIO"), QStringLiteral("INSERT"));

        due->Edit();
        TField *fecha = due->FieldByName(QStringLiteral("Fecha"));
        bool endsSchedule = false;
        // Date and time of day apart: a local time that a daylight-saving change skips has no instant.
        const QDateTime current = fecha->AsDateTime();
        const QDate next = nextDate(current.date(), due->FieldByName(QStringLiteral("Periodicidad"))->AsString(), &endsSchedule);
        if (endsSchedule)
            due->FieldByName(QStringLiteral("FechaFin"))->setAsDateTime(QDateTime(current.date().addDays(-1), current.time()));
        fecha->setAsDateTime(QDateTime(next, current.time()));
        due->Post();
        SaveEntities(due, QStringLiteral("DIARIOPROGRAMADO"), QStringLiteral("UPDATE"));
        ++count;
        due->Next();
    }
    if (count > 0)
        ShowMessage(qLocalize(count == 1 ? QStringLiteral("Se ha realizado %s apunte automático.")
                                         : QStringLiteral("Se han realizado %s apuntes automáticos."),
                              QString())
                        .replace(QLatin1String("%s"), QString::number(count)));
}

void TDataModuleMain::TimerCronTimer()
{
    // Read-only access (the template account's, shared by every trial) posts nothing.
    if (sWLUser.isEmpty() || !bEdit)
        return;
    try {
        qAutomaticInvoices();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromUtf8(e.what()));
    }
}
