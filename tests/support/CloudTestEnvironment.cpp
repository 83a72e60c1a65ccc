#include "CloudTestEnvironment.h"

#include "LocalCloudStore.h"
#include "TableClient.h"
#include "TemplateSeeder.h"

void CloudTestEnvironment::ensureTemplate()
{
    static bool loaded = false;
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
