#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// An INI file held in memory: loaded whole at construction (a missing file reads as empty), changed in
// memory, written back by UpdateFile(). The text encoding is taken from the byte-order mark when reading
// (UTF-16 LE/BE, UTF-8; none means UTF-8); writing uses the encoding given to the constructor, with a BOM
// for UTF-16. Section and key names compare without regard to case; sections and keys keep their order.
class IniFile {
public:
    enum class Encoding { Utf8, Utf16LE };
    explicit IniFile(const QString &fileName, Encoding writeEncoding = Encoding::Utf8);

    QString FileName() const;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);   // "1" / "0"
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;   // key names
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    // Leaves the file readable by its owner only; throws std::runtime_error when it cannot be written.
    void UpdateFile();

private:
    QString m_fileName;
    Encoding m_encoding;
    struct Data;
    std::shared_ptr<Data> d;
};
