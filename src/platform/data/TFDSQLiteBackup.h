#pragma once

#include <QAtomicInt>
#include <QObject>

class TFDConnection;

// Online backup between a connection's in-memory database and a database file (catalog main to main).
// Its Tag may be read from any thread.
class TFDSQLiteBackup : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
public:
    explicit TFDSQLiteBackup(QObject *parent = nullptr) : QObject(parent) {}

    int Tag() const { return m_tag.loadAcquire(); }
    void setTag(int tag) { m_tag.storeRelease(tag); }

    // Both throw DataError on failure. sqlOnCopy runs on the copy before it takes the file's place.
    void Backup(TFDConnection *source, const QString &databaseFile, const QString &sqlOnCopy = QString());
    void Restore(const QString &databaseFile, TFDConnection *destination);

private:
    QAtomicInt m_tag;
};
