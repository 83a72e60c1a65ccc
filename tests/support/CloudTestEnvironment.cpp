/*
 * Sets up the local cloud store for tests. It loads the template partition at most once per
 * process, inserts user rows, and adds a text field to a user's schema and definition rows, each
 * through a TableClient built from LocalCloudStore::settings().
 */
#include "CloudTestEnvironment.h"

#include "LocalCloudStore.h"
#include "TableClient.h"
#include "TemplateSeeder.h"

void CloudTestEnvironment::ensureTemplate()
{
    static bool loaded = false;
    // The flag is set only after load returns. If load throws, the next call tries again.
    if (!loaded) {
        TemplateSeeder(LocalCloudStore::settings(), QStringLiteral(FONDALIA_SEED_DIR)).load(QStringLiteral("http://127.0.0.1:9/relay"));
        loaded = true;
    }
}

void CloudTestEnvironment::addUser(const QString &user, const QString &pass)
{
    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), user);
    row.setColumn(QStringLiteral("RowKey"), user);
    row.setColumn(QStringLiteral("Pass"), pass);
    TableClient client(LocalCloudStore::settings());
    client.insertEntity(QStringLiteral("SYSTEMUSERS"), row);
}

bool CloudTestEnvironment::addTextFieldElsewhere(const QString &user, const QString &table, const QString &field,
                                                 const QString &label)
{
    TableClient client(LocalCloudStore::settings());
    std::optional<CloudRow> schema = client.readEntity(QStringLiteral("schema"), user, table);
    if (!schema)
        return false;
    schema->setColumn(field, QStringLiteral("string"));
    // Timestamp is removed from the row read back before the update sends it.
    schema->deleteColumn(QStringLiteral("Timestamp"));
    CloudRow definition;
    definition.setColumn(QStringLiteral("PartitionKey"), user);
    // For example, table "Clientes" with field "Web" gives the row key "def-Clientes-Web".
    definition.setColumn(QStringLiteral("RowKey"), QStringLiteral("def-") + table + QLatin1Char('-') + field);
    definition.setColumn(QStringLiteral("Tabla"), table);
    definition.setColumn(QStringLiteral("Campo"), field);
    definition.setColumn(QStringLiteral("Tipo"), QStringLiteral("Texto"));
    definition.setColumn(QStringLiteral("Etiqueta"), label);
    // The definition row is inserted only if the schema update succeeded, because && stops at the
    // first false.
    return client.updateEntity(QStringLiteral("schema"), *schema) && client.insertEntity(QStringLiteral("CAMPOS"), definition);
}
