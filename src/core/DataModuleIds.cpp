// Ids and scheduled posting of the data module.
#include "UnitDataModuleMain.h"

#include "CloudError.h"
#include "CloudIdClaims.h"
#include "CodeIncrement.h"
#include "ScheduledPosting.h"
#include "TDataSet.h"
#include "TFDConnection.h"
#include "TFDTable.h"
#include "WaitingCalls.h"

#include <QDate>

namespace {
const QString Journal = QStringLiteral("DIARIO");
const QString JournalKey = QStringLiteral("ID_DIARIO");

QString identifier(const QString &name)
{
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
}

// The next key by the local rule: the highest of the longest keys of the local table, incremented.
QString localNextId(TFDConnection *connection, const QString &sTable, const QString &sField, const QString &sContains)
{
    QVariantList params;
    QString filter;
    if (!sContains.isEmpty()) {
        filter = QStringLiteral(" WHERE %1 LIKE ?").arg(identifier(sField));
        params << sContains;
    }
    const QVariant longest = connection->ExecSQLScalar(
        QStringLiteral("SELECT MAX(Length(%1)) As L FROM %2 %3").arg(identifier(sField), identifier(sTable), filter), params);
    if (longest.isNull() || longest.toString().isEmpty())
        return QString();
    if (!sContains.isEmpty())
        filter = QStringLiteral(" AND %1 LIKE ?").arg(identifier(sField));
    params.prepend(longest);
    const QVariant highest = connection->ExecSQLScalar(
        QStringLiteral("SELECT MAX(%1) AS Numero FROM %2 WHERE Length(%1)=? %3 ").arg(identifier(sField), identifier(sTable), filter),
        params);
    return CodeIncrement::IncrementCode(highest.toString());
}

// The journal ids of a date: its "yymmdd" prefix and any counter.
QString journalPattern(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd")).mid(2) + QLatin1Char('%');
}

// The first journal id of a date by the local rule: its prefix and the next counter.
QString journalCandidate(TFDConnection *connection, const QDate &date)
{
    const QString pattern = journalPattern(date);
    const QString id = localNextId(connection, Journal, JournalKey, pattern);
    return id.isEmpty() ? pattern.chopped(1) + QStringLiteral("0001") : id;
}
}

QString TDataModuleMain::qGetNextDataBaseId(const QString &sTable, const QString &sField, const QString &sContains)
{
    return ClaimId(sTable, sField, localNextId(FDConnectionLocal, sTable, sField, sContains), sContains);
}

bool TDataModuleMain::claimsIds(const QString &sTable) const
{
    // Keys of the user tables are shared by every device of the account; read-only access claims nothing.
    if (!bEdit || sWLUser.isEmpty())
        return false;
    for (const auto &table : tableDataSets()) {
        if (table.first == sTable.toUpper())
            return true;
    }
    return false;
}

QString TDataModuleMain::ClaimId(const QString &sTable, const QString &sField, const QString &sCandidate,
                                 const QString &sPattern)
{
    if (sCandidate.isEmpty() || !claimsIds(sTable))
        return sCandidate;
    QString id;
    const CloudSettings settings = AzureConnectionInfo;
    const QString partition = sPartitionKey;
    m_waitingCalls->run([&](const std::atomic<bool> &stop) {
        id = CloudIdClaims(settings, partition, [&stop] { return stop.load(); }).claim(sTable, sField, sCandidate, sPattern);
    });
    return id;
}

QString TDataModuleMain::NextJournalId(const QDate &date)
{
    return ClaimId(Journal, JournalKey, journalCandidate(FDConnectionLocal, date), journalPattern(date));
}

void TDataModuleMain::qAutomaticInvoices()
{
    // A timer may fire while a run waits on the cloud.
    if (m_posting)
        return;
    m_posting = true;
    const QDate today = QDate::currentDate();
    const CloudSettings settings = AzureConnectionInfo;
    const QString partition = sPartitionKey;
    TFDConnection *connection = FDConnectionLocal;
    const bool claims = claimsIds(Journal);
    int posted = 0;
    bool journalChanged = false;
    bool scheduleChanged = false;
    QString failure;
    try {
        m_waitingCalls->run([&](const std::atomic<bool> &stop) {
            const auto stopped = [&stop] { return stop.load(); };
            // The entries due are read fresh from the cloud: another device may have posted them.
            const PullOutcome fresh = pullTable(QStringLiteral("DIARIOPROGRAMADO"), settings, &stop);
            scheduleChanged = fresh.changed;
            if (!fresh.complete)
                throw CloudError(QStringLiteral("No se han podido leer de la nube los ingresos y gastos periódicos (%1)")
                                     .arg(fresh.failure));
            ScheduledPosting::Services services;
            services.journalId = [&](const QDate &date) {
                const QString candidate = journalCandidate(connection, date);
                return claims ? CloudIdClaims(settings, partition, stopped).claim(Journal, JournalKey, candidate, journalPattern(date))
                              : candidate;
            };
            services.applyRow = [&, this](const QString &table, const CloudRow &row) {
                applyCloudRow(table, row);
                (table == Journal ? journalChanged : scheduleChanged) = true;
            };
            ScheduledPosting(connection, settings, partition, stopped, services).run(today, posted);
        });
    } catch (const WaitingCalls::Abandoned &) {
        throw;   // the data module is gone
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    m_posting = false;
    // The tables are read again once per run, not per entry.
    finishPull(DiarioProgramado, scheduleChanged, nullptr);
    finishPull(Diario, journalChanged, nullptr);
    // Entries posted before a failure are told as well.
    if (posted > 0)
        ShowMessage(qLocalize(posted == 1 ? QStringLiteral("Se ha realizado %s apunte automático.")
                                          : QStringLiteral("Se han realizado %s apuntes automáticos."),
                              QString())
                        .replace(QLatin1String("%s"), QString::number(posted)));
    if (!failure.isEmpty())
        throw CloudError(failure);
}

void TDataModuleMain::TimerCronTimer()
{
    // Read-only access (the template account's, shared by every trial) posts nothing.
    if (sWLUser.isEmpty() || !bEdit)
        return;
    try {
        qAutomaticInvoices();
    } catch (const WaitingCalls::Abandoned &) {
        // The data module went away while the run waited.
    } catch (const std::exception &e) {
        ShowMessage(QString::fromUtf8(e.what()));
    }
}
