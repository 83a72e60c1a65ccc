#pragma once

#include <QString>

// Zip archives through libzip. Both operations throw std::runtime_error with a message on failure.
class ZipArchive {
public:
    // Writes a new archive holding one entry, deflated at the default level, named by the file's name
    // without its folder.
    static void zipFile(const QString &file, const QString &archive);
    // What one extraction may write: archives beyond it (a zip bomb) are refused.
    struct Limits {
        int maxEntries;
        qint64 maxTotalBytes;   // uncompressed, all entries together
    };
    // Enough for a cache snapshot: a few entries, an in-memory database of up to 2 GiB.
    static constexpr Limits DefaultLimits{64, qint64(2) << 30};

    // Extracts every entry into folder. An entry whose name is absolute or climbs out of the folder
    // (".."), or an archive beyond limits by its directory, is refused before anything is written; an
    // entry that inflates past its stated size is refused and its partial file removed.
    static void extractAll(const QString &archive, const QString &folder, const Limits &limits = DefaultLimits);
};
