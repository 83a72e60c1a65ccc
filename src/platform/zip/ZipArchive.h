#pragma once

#include <QString>

// Zip archives through libzip. Both operations throw std::runtime_error with a message on failure.
class ZipArchive {
public:
    // Writes a new archive holding one entry, deflated at the default level, named by the file's name
    // without its folder.
    static void zipFile(const QString &file, const QString &archive);
    // Extracts every entry into folder. An entry whose name is absolute or climbs out of the folder
    // ("..") is refused before anything is written.
    static void extractAll(const QString &archive, const QString &folder);
};
