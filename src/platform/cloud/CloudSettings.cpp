/*
 * Copies the settings so that set environment variables replace the account, key and endpoints,
 * and checks that all four are filled.
 */
#include "CloudSettings.h"

#include <QtGlobal>

namespace {

void overrideFrom(const char *variable, QString &target)
{
    const QString value = qEnvironmentVariable(variable);
    // An unset or empty variable leaves the configured value.
    if (!value.isEmpty())
        target = value;
}

} // namespace

CloudSettings CloudSettings::withEnvironment() const
{
    CloudSettings result = *this;
    overrideFrom("FONDALIA_CLOUD_ACCOUNT", result.accountName);
    overrideFrom("FONDALIA_CLOUD_KEY", result.accountKey);
    overrideFrom("FONDALIA_TABLE_ENDPOINT", result.tableEndpoint);
    overrideFrom("FONDALIA_BLOB_ENDPOINT", result.blobEndpoint);
    return result;
}

bool CloudSettings::isComplete() const
{
    return !accountName.isEmpty() && !accountKey.isEmpty() && !tableEndpoint.isEmpty() && !blobEndpoint.isEmpty();
}
