#include "CloudTestEnvironment.h"

#include "TableClient.h"
#include "TemplateSeeder.h"

#include <QRandomGenerator>

CloudSettings CloudTestEnvironment::settings()
{
    return CloudSettings().withEnvironment();
}

void CloudTestEnvironment::ensureTemplate()
{
    static bool loaded = false;
    if (!loaded) {
        TemplateSeeder(settings(), QStringLiteral(FONDALIA_SEED_DIR)).load(QStringLiteral("http://127.0.0.1:9/relay"));
        loaded = true;
    }
}

QString CloudTestEnvironment::uniqueName(const QString &prefix)
{
    QString name = prefix;
    for (int i = 0; i < 10; ++i)
        name += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return name;
}

void CloudTestEnvironment::addUser(const QString &user, const QString &pass)
{
    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), user);
    row.setColumn(QStringLiteral("RowKey"), user);
    row.setColumn(QStringLiteral("Pass"), pass);
    TableClient client(settings());
    client.insertEntity(QStringLiteral("SYSTEMUSERS"), row);
}
