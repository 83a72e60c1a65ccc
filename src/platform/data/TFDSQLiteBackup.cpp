#include "TFDSQLiteBackup.h"

#include "TFDConnection.h"

void TFDSQLiteBackup::Backup(TFDConnection *source, const QString &databaseFile)
{
    source->BackupToFile(databaseFile);
}

void TFDSQLiteBackup::Restore(const QString &databaseFile, TFDConnection *destination)
{
    destination->RestoreFromFile(databaseFile);
}
