#pragma once

#include "TableProperty.h"

#include <QString>

// The names of the cloud store that the program relies on: the key and version columns of every row,
// the template account and the system tables.
namespace CloudNames {
using TableProperty::PartitionKey;
using TableProperty::RowKey;
using TableProperty::Timestamp;

// The account whose rows every new account starts from.
inline const QString TemplateAccount = QStringLiteral("tulp");

// A row per user table and account: RowKey the table's name, each column a field of it with its type.
inline const QString SchemaTable = QStringLiteral("SCHEMA");
// A row per account: PartitionKey and RowKey the user, "Pass" the password.
inline const QString UsersTable = QStringLiteral("SYSTEMUSERS");
// Settings of the deployment, read at start.
inline const QString SystemSettingsTable = QStringLiteral("SYSTEMSETTINGS");
}
