#pragma once

#include "CredentialStore.h"

// The desktop's credential store (Secret Service, KWallet, ...) through QtKeychain, service "Fondalia Cloud".
// Never falls back to a plain-text file.
class KeychainCredentialStore : public CredentialStore {
public:
    std::optional<QString> ReadPassword(const QString &user) override;
    bool WritePassword(const QString &user, const QString &password) override;
    void DeletePassword(const QString &user) override;
};
