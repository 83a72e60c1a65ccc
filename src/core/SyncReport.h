#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>

// What the pulls of one synchronisation could not do: tables not brought up to date, with the reason, and
// cloud values that could not be read (stored as null). Pulls add to it from any thread.
class SyncReport {
public:
    struct UnreadableValue {
        QString rowKey;
        QString column;
    };

    void addIncomplete(const QString &table, const QString &reason);
    void addUnreadable(const QString &table, const QList<UnreadableValue> &values);
    bool isComplete() const;
    // The Spanish texts for the user; empty when there is nothing to tell.
    QString incompleteMessage() const;
    QString unreadableMessage() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<QPair<QString, QString>> m_incomplete;             // table, reason
    QMap<QString, QList<UnreadableValue>> m_unreadable;      // by table
};
