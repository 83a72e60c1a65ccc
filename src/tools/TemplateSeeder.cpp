/*
 * Loads seed files into table storage. Each *.rows file in the seed folder, in name order, is
 * parsed by SeedRowsFile and its rows upserted into the table named after the file, whose creation
 * is requested first; rows of the schema table also have the table they name created. Then one
 * settings row with the relay address is upserted, two blob containers are created, and the number
 * of rows written is returned.
 */
#include "TemplateSeeder.h"

#include "BlobClient.h"
#include "CloudError.h"
#include "CloudNames.h"
#include "SeedRowsFile.h"
#include "TableClient.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {
void upsert(TableClient &client, const QString &table, const CloudRow &row)
{
    // An insert is tried first and an update follows when it is refused, so a row already present
    // is overwritten and a rerun does not fail; only when both are refused does it throw.
    if (!client.insertEntity(table, row) && !client.updateEntity(table, row))
        throw CloudError(QStringLiteral("El almacenamiento rechazó la fila %1 de %2")
                             .arg(row.value(CloudNames::RowKey), table));
}
}

TemplateSeeder::TemplateSeeder(const CloudSettings &settings, const QString &seedDir)
    : m_settings(settings), m_seedDir(seedDir)
{
}

int TemplateSeeder::load(const QString &relayUrl)
{
    const QDir folder(m_seedDir);
    const QStringList files = folder.entryList({QStringLiteral("*.rows")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        throw std::runtime_error(QStringLiteral("No hay archivos de filas en %1").arg(m_seedDir).toStdString());
    TableClient client(m_settings);
    int rows = 0;
    for (const QString &file : files) {
        const QString table = QFileInfo(file).completeBaseName();
        client.createTable(table);
        for (const CloudRow &row : SeedRowsFile::read(folder.filePath(file))) {
            upsert(client, table, row);
            ++rows;
            // Every table that has a schema row is a user table of the store.
            if (table.compare(CloudNames::SchemaTable, Qt::CaseInsensitive) == 0)
                client.createTable(row.value(CloudNames::RowKey));
        }
    }
    client.createTable(CloudNames::SystemSettingsTable);
    CloudRow system;
    system.setColumn(CloudNames::PartitionKey, QStringLiteral("system"));
    system.setColumn(CloudNames::RowKey, QStringLiteral("settings"));
    system.setColumn(QStringLiteral("SendFromURL"), relayUrl);
    upsert(client, CloudNames::SystemSettingsTable, system);
    BlobClient blobs(m_settings);
    blobs.createContainer(QStringLiteral("lastdb"));
    blobs.createContainer(QStringLiteral("blob"));
    // The extra one counts the settings row.
    return rows + 1;
}
