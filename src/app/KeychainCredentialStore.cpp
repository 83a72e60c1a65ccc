/*
 * Reads, writes and deletes a user's password under service "Fondalia Cloud", keyed by user name.
 * Each call builds a job on the stack and waits for it in run before returning.
 */
#include "KeychainCredentialStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {
const QString Service = QStringLiteral("Fondalia Cloud");

// Runs a job to its end; true when it succeeded.
bool run(QKeychain::Job &job, const QString &user)
{
    // The job lives on the caller's stack; left to auto-delete, it would free itself once
    // finished.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(user);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Keyboard and mouse input wait until the job ends, while other events keep being handled.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}
}

std::optional<QString> KeychainCredentialStore::ReadPassword(const QString &user)
{
    QKeychain::ReadPasswordJob job(Service);
    if (!run(job, user))
        return std::nullopt;
    return job.textData();
}

bool KeychainCredentialStore::WritePassword(const QString &user, const QString &password)
{
    QKeychain::WritePasswordJob job(Service);
    job.setTextData(password);
    return run(job, user);
}

void KeychainCredentialStore::DeletePassword(const QString &user)
{
    QKeychain::DeletePasswordJob job(Service);
    run(job, user);
}
