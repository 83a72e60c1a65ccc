#pragma once

#include "CloudSettings.h"

#include <QString>

// The local cloud store the tests run against, from the FONDALIA_* environment (set by scripts/test.sh).
class CloudTestEnvironment {
public:
    // Settings of the local store; empty when the environment does not name one.
    static CloudSettings settings();
    // Loads the template partition once per process; throws on failure.
    static void ensureTemplate();
    // A name no other test uses: prefix + random lower-case letters.
    static QString uniqueName(const QString &prefix);
    // Adds a user row to "SYSTEMUSERS".
    static void addUser(const QString &user, const QString &pass);
};
