#pragma once

#include "CloudSettings.h"

#include <QString>

// The local cloud store the tests talk to, named by the FONDALIA_* environment.
class LocalCloudStore {
public:
    static constexpr const char *notConfigured =
        "No local cloud store in the environment: run scripts/services.sh start DIR and source DIR/services.env";

    static CloudSettings settings();
    // prefix + random lower-case letters: a valid table and container name no other test uses.
    static QString uniqueName(const QString &prefix);
};
