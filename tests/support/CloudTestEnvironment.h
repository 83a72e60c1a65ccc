#pragma once

#include <QString>

// The template account and users in the local cloud store the tests run against (LocalCloudStore).
class CloudTestEnvironment {
public:
    // Loads the template partition once per process; throws on failure.
    static void ensureTemplate();
    // Adds a user row to "SYSTEMUSERS".
    static void addUser(const QString &user, const QString &pass);
};
