#pragma once

#include "CloudSettings.h"

#include <QString>

// Loads the template partition and the system rows into a cloud store, idempotently: every ".rows"
// file of the seed folder into the table it names (and every table named by a schema row is created), one "systemsettings" row with the relay address,
// and the blob containers "lastdb" and "blob". Throws CloudError or std::runtime_error on failure.
class TemplateSeeder {
public:
    TemplateSeeder(const CloudSettings &settings, const QString &seedDir);
    // Answers the number of rows written.
    int load(const QString &relayUrl);

private:
    CloudSettings m_settings;
    QString m_seedDir;
};
