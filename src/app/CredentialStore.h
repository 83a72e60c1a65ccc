#pragma once

#include <QString>

#include <optional>

// Where the remembered sign-in keeps its password, by user name.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The stored password; nothing when there is none or the store cannot be reached.
    virtual std::optional<QString> ReadPassword(const QString &user) = 0;
    // False when the store cannot be reached: the password is then not remembered.
    virtual bool WritePassword(const QString &user, const QString &password) = 0;
    virtual void DeletePassword(const QString &user) = 0;
};
