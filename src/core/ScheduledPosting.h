#pragma once

#include "CloudRow.h"
#include "CloudSettings.h"

#include <QDate>
#include <QString>

#include <functional>

class TFDConnection;

// Posts the due scheduled entries of one partition so that each period becomes one journal entry, whatever
// other devices of the account post at the same time and wherever a run is cut. For each entry due in the
// local "DIARIOPROGRAMADO" (which the caller has just brought up to date from the cloud):
//  1. the journal row is inserted under a key made from the entry's RowKey and its due date, so that a
//     second insert for that period, by any device, meets the first one's row instead of adding another;
//     a row met there that is deleted (the user deleted the period's entry, then moved the entry back to
//     it) is replaced while it is still that deleted row, so the period is posted again, once;
//  2. the entry's next date is written only while the entry is as it was read; when another device changed
//     it meanwhile, the change is made again on the entry as it now is, unless its date has moved on.
// A cut between the two steps leaves the period due, and the next run meets its journal row and goes on
// to step 2. Written rows go into the local tables as a pull would bring them. Runs on any thread.
class ScheduledPosting {
public:
    struct Services {
        // The claimed id of a new journal entry of that date.
        std::function<QString(const QDate &date)> journalId;
        // A cloud row into a local table, as a pull applies it.
        std::function<void(const QString &table, const CloudRow &row)> applyRow;
    };

    ScheduledPosting(TFDConnection *connection, const CloudSettings &settings, const QString &partition,
                     std::function<bool()> stopped, Services services);

    // Posts each entry due on today once (an entry several periods behind moves on by one period per run).
    // posted counts the journal entries this run wrote. Throws CloudError at the entry whose writes the
    // cloud did not take, or whose outcome is not known; the entries before it stay posted.
    void run(const QDate &today, int &posted);

    // The date that follows date for a periodicity word; ends is set for "Una vez" and for any word that
    // is no periodicity, whose schedule ends instead.
    static QDate nextDate(const QDate &date, const QString &periodicity, bool *ends);

private:
    struct LocalRow;
    QList<LocalRow> dueRows(const QDate &today);
    void advance(const LocalRow &entry);

    TFDConnection *m_connection;
    CloudSettings m_settings;
    QString m_partition;
    std::function<bool()> m_stopped;
    Services m_services;
};
