#pragma once

#include <QString>

// Files and folders that hold the storage key, passwords or the cache are readable by their owner only:
// files 0600, folders 0700. A path that does not exist is left alone; one whose permissions cannot be
// changed (another user's) is reported in the log and left as it is.
class OwnerOnlyAccess {
public:
    static void restrictFile(const QString &path);
    static void restrictFolder(const QString &path);
};
