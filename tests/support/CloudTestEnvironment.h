#pragma once

#include <QString>

// The template account and users in the local cloud store the tests run against (LocalCloudStore).
class CloudTestEnvironment {
public:
    // Loads the template partition once per process; throws on failure.
    static void ensureTemplate();
    // Adds a user row to "SYSTEMUSERS".
    static void addUser(const QString &user, const QString &pass);
    // Adds to the user's cloud rows a "Texto" field of table, as another device's settings window does:
    // its schema word and its definition row. False when the store refused either.
    static bool addTextFieldElsewhere(const QString &user, const QString &table, const QString &field, const QString &label);
};
