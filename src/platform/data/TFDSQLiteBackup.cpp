/*
 * Forwards backup and restore to the connection, which does the work and throws DataError on
 * failure.
 */
#include "TFDSQLiteBackup.h"

#include "TFDConnection.h"

void TFDSQLiteBackup::Backup(TFDConnection *source, const QString &databaseFile, const QString &sqlOnCopy)
{
    source->BackupToFile(databaseFile, sqlOnCopy);
}

void TFDSQLiteBackup::Restore(const QString &databaseFile, TFDConnection *destination)
{
    destination->RestoreFromFile(databaseFile);
}
