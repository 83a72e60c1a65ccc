/*
 * Takes cloud settings from the environment, and makes names by adding twelve random letters a–z
 * to a prefix.
 */
#include "LocalCloudStore.h"

#include <QRandomGenerator>

CloudSettings LocalCloudStore::settings()
{
    return CloudSettings{}.withEnvironment();
}

QString LocalCloudStore::uniqueName(const QString &prefix)
{
    QString name = prefix;
    for (int i = 0; i < 12; ++i)
        name += QLatin1Char(char('a' + QRandomGenerator::global()->bounded(26)));
    return name;
}
