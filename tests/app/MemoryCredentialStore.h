/*
 * Implements CredentialStore with a public hash from user to password. When constructed
 * unreachable, reads return nothing and writes store nothing and report false, while deletes still
 * remove entries.
 */
#pragma once

#include "CredentialStore.h"

#include <QHash>

// A credential store in memory; "reachable" false behaves like a desktop without one.
class MemoryCredentialStore : public CredentialStore {
public:
    explicit MemoryCredentialStore(bool reachable = true) : m_reachable(reachable) {}

    std::optional<QString> ReadPassword(const QString &user) override
    {
        if (!m_reachable || !passwords.contains(user))
            return std::nullopt;
        return passwords.value(user);
    }
    bool WritePassword(const QString &user, const QString &password) override
    {
        if (m_reachable)
            passwords.insert(user, password);
        return m_reachable;
    }
    void DeletePassword(const QString &user) override { passwords.remove(user); }

    QHash<QString, QString> passwords;

private:
    bool m_reachable;
};
