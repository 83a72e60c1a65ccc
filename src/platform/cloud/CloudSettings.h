#pragma once

#include <QString>

// Connection settings of the cloud store. The application fills them from section "Cloud" of "cfg.ini"
// (keys AccountName, AccountKey, TableEndpoint, BlobEndpoint); withEnvironment() lets the variables
// FONDALIA_CLOUD_ACCOUNT, FONDALIA_CLOUD_KEY, FONDALIA_TABLE_ENDPOINT and FONDALIA_BLOB_ENDPOINT override them.
// Endpoints are base URLs, e.g. https://acct.table.core.windows.net or http://127.0.0.1:10002/devstoreaccount1.
struct CloudSettings {
    QString accountName;
    QString accountKey;      // Base64; never logged
    QString tableEndpoint;
    QString blobEndpoint;
    // Overall limit of one table request; a blob transfer may take ten times as long but stops after this
    // long without progress.
    int requestTimeoutSeconds = 60;

    CloudSettings withEnvironment() const;
    bool isComplete() const;
};
