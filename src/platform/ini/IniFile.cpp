/*
 * Holds an INI file in memory as ordered sections of ordered entries, keeps comment lines in their
 * place, and indexes sections and keys by case-folded name. The constructor decodes the bytes by
 * their BOM and parse builds Data. Reads and writes go through find, which looks up sectionIndex
 * and then the section's keyIndex. Erasing and deleting rebuild the affected index because
 * positions shift. UpdateFile composes CRLF text, encodes it, and replaces the file through
 * QSaveFile. Because d is a shared_ptr, copies of an IniFile share the same Data.
 */
#include "IniFile.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <stdexcept>
#include <utility>

namespace {

// A key line, or a comment line kept verbatim in value.
struct Entry {
    // Empty for comment lines.
    QString key;
    QString value;
    bool comment = false;
};

// A name as names compare, without regard to case: each character folded as QString::compare folds it.
QString nameKey(const QString &name)
{
    QString key;
    key.reserve(name.size());
    // Works on code points, so a character outside the BMP folds as one unit. "Ñame" and "ñAME"
    // give the same key.
    for (const char32_t c : name.toUcs4())
        key.append(QChar::fromUcs4(QChar::toCaseFolded(c)));
    return key;
}

// Entries and sections are found through indexes of their names' keys (the first of equal names): reading
// a file of many sections or keys takes linear time.
struct Section {
    QString name;
    QList<Entry> entries;
    // Maps a folded key to the position of its first entry. Later duplicates stay in entries and
    // are written back, but lookups never return them.
    QHash<QString, qsizetype> keyIndex;

    void append(Entry entry)
    {
        entries.append(std::move(entry));
        index(entries.size() - 1);
    }
    // Needed after entries are removed, because every later position moves down.
    void reindex()
    {
        keyIndex.clear();
        for (qsizetype i = 0; i < entries.size(); ++i)
            index(i);
    }
    void index(qsizetype i)
    {
        if (entries.at(i).comment)
            return;
        const QString key = nameKey(entries.at(i).key);
        // The first occurrence wins: after "a=1" and "A=2", lookups return "1".
        if (!keyIndex.contains(key))
            keyIndex.insert(key, i);
    }
};

// Section * or const Section *, following the constness of sections; null when absent.
auto findSection(auto &sections, const QHash<QString, qsizetype> &index, const QString &name) -> decltype(sections.data())
{
    // Returns null when the name is absent, and otherwise the address of the section inside the
    // list.
    const qsizetype at = index.value(nameKey(name), -1);
    return at < 0 ? nullptr : &sections[at];
}

auto findEntry(auto &sections, const QHash<QString, qsizetype> &index, const QString &sectionName, const QString &key)
    -> decltype(sections.data()->entries.data())
{
    if (auto *section = findSection(sections, index, sectionName))
        if (const qsizetype at = section->keyIndex.value(nameKey(key), -1); at >= 0)
            return &section->entries[at];
    return nullptr;
}

} // namespace

struct IniFile::Data {
    QStringList leadingComments;
    QList<Section> sections;
    QHash<QString, qsizetype> sectionIndex;

    Section *find(const QString &name) { return findSection(sections, sectionIndex, name); }
    const Section *find(const QString &name) const { return findSection(sections, sectionIndex, name); }
    Entry *find(const QString &section, const QString &key) { return findEntry(sections, sectionIndex, section, key); }
    const Entry *find(const QString &section, const QString &key) const { return findEntry(sections, sectionIndex, section, key); }

    // A header that repeats an existing name returns the existing section, so its keys join that
    // section. A new section is indexed at sections.size(), which is its position once appended.
    Section &sectionForWriting(const QString &name)
    {
        if (Section *section = find(name))
            return *section;
        sectionIndex.insert(nameKey(name), sections.size());
        sections.append(Section{name, {}, {}});
        return sections.last();
    }

    void parse(const QString &text);
    QString compose() const;
};

void IniFile::Data::parse(const QString &text)
{
    // Accepts CRLF, lone CR and lone LF line ends.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    Section *current = nullptr;
    for (const QString &line : text.split(lineBreak)) {
        const QString trimmed = line.trimmed();
        // Blank lines are dropped. compose writes one blank line after each section instead, so
        // the original spacing is not kept.
        if (trimmed.isEmpty())
            continue;
        // Comments are stored trimmed. Those before the first section go to leadingComments.
        if (trimmed.startsWith(QLatin1Char(';'))) {
            if (current)
                current->append(Entry{QString(), trimmed, true});
            else
                leadingComments.append(trimmed);
        } else if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // The name is trimmed inside the brackets: "[ Main ]" becomes section "Main".
            current = &sectionForWriting(trimmed.mid(1, trimmed.size() - 2).trimmed());
        } else if (const qsizetype equals = line.indexOf(QLatin1Char('=')); current && equals >= 0) {
            current->append(Entry{line.left(equals).trimmed(), line.mid(equals + 1)});
        }
    }
}

QString IniFile::Data::compose() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (const QString &comment : leadingComments)
        text += comment + crlf;
    for (const Section &section : sections) {
        text += QLatin1Char('[') + section.name + QLatin1Char(']') + crlf;
        for (const Entry &entry : section.entries)
            text += (entry.comment ? entry.value : entry.key + QLatin1Char('=') + entry.value) + crlf;
        text += crlf;
    }
    return text;
}

// A file that cannot be opened leaves the object empty. Without a recognised BOM the bytes are
// read as UTF-8.
IniFile::IniFile(const QString &fileName, Encoding writeEncoding)
    : m_fileName(fileName), m_encoding(writeEncoding), d(std::make_shared<Data>())
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    d->parse(decoder.decode(bytes));
}

QString IniFile::FileName() const
{
    return m_fileName;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    // shared_ptr constness is shallow, so *d is non-const even here. std::as_const selects the
    // const overload of find.
    const Entry *entry = std::as_const(*d).find(section, key);
    return entry ? entry->value : defaultValue;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // " 42 " reads as 42, while "yes" or a missing key gives the default.
    const int value = ReadString(section, key).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any non-zero integer is true ("2" included). Text that is not an integer gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // An existing entry keeps the spelling of its key. A new key is stored trimmed, in a section
    // that is created at the end if it is missing.
    if (Entry *entry = d->find(section, key))
        entry->value = value;
    else
        d->sectionForWriting(section).append(Entry{key.trimmed(), value});
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString &section) const
{
    return std::as_const(*d).find(section) != nullptr;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return std::as_const(*d).find(section, key) != nullptr;
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    for (const Section &section : std::as_const(d->sections))
        names.append(section.name);
    return names;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *found = std::as_const(*d).find(section))
        for (const Entry &entry : found->entries)
            if (!entry.comment)
                keys.append(entry.key);
    return keys;
}

void IniFile::EraseSection(const QString &section)
{
    // Later sections move down by one, so the whole index is rebuilt.
    const qsizetype at = d->sectionIndex.value(nameKey(section), -1);
    if (at < 0)
        return;
    d->sections.removeAt(at);
    d->sectionIndex.clear();
    for (qsizetype i = 0; i < d->sections.size(); ++i)
        d->sectionIndex.insert(nameKey(d->sections.at(i).name), i);
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    Section *found = d->find(section);
    if (!found)
        return;
    const QString removed = nameKey(key);
    // Removes every entry with that folded key, including duplicates the index never pointed to.
    // Comment lines stay.
    found->entries.removeIf([&](const Entry &entry) { return !entry.comment && nameKey(entry.key) == removed; });
    found->reindex();
}

void IniFile::UpdateFile()
{
    // Only UTF-16 LE gets a BOM.
    QStringEncoder encoder = m_encoding == Encoding::Utf16LE
        ? QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
        : QStringEncoder(QStringConverter::Utf8);
    const QByteArray bytes = encoder.encode(d->compose());

    // Settings files may hold keys and passwords: the file is its owner's only before anything is written
    // into it, and the new content keeps those permissions.
    {
        QFile existing(m_fileName);
        // A missing file is created empty so that its permissions can be narrowed before any
        // content exists. An existing file has its permissions reset too.
        if (!existing.exists() && !existing.open(QIODevice::WriteOnly))
            throw std::runtime_error("Cannot write " + m_fileName.toStdString() + ": " + existing.errorString().toStdString());
        existing.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QSaveFile file(m_fileName);
    // A failed open, a short write or a failed commit all throw. Until commit succeeds the old
    // file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write " + m_fileName.toStdString() + ": " + file.errorString().toStdString());
}
