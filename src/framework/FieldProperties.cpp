/*
 * Parses a comma-separated list of Name=Value entries, where line breaks may also separate entries
 * and quoted entries may hold commas. Values are then looked up by name, without regard to case.
 */
#include "FieldProperties.h"

#include <stdexcept>

FieldProperties::FieldProperties(const QString &text, LineBreaks lineBreaks)
{
    QString joined = text;
    // CRLF always separates entries; a lone LF separates only when the caller asks for it, and
    // never in text that contains any CRLF.
    if (joined.contains(QLatin1String("\r\n")))
        joined.replace(QLatin1String("\r\n"), QLatin1String(","));
    else if (lineBreaks == LineBreaks::CrLfOrLf)
        joined.replace(QLatin1Char('\n'), QLatin1Char(','));
    m_entries = splitCommaText(joined);
}

QStringList FieldProperties::splitCommaText(const QString &text)
{
    QStringList entries;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QString entry;
        if (text.at(i) == QLatin1Char('"')) {
            // A quoted entry ends at the lone closing quote; what follows it up to a comma starts a new entry.
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // A doubled quote inside quotes stands for one quote, so "a""b" gives a"b.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text.at(i++);
            }
        } else {
            const qsizetype comma = text.indexOf(QLatin1Char(','), i);
            const qsizetype end = comma < 0 ? n : comma;
            // Unquoted text is taken verbatim up to the next comma, spaces included.
            entry = text.mid(i, end - i);
            i = end;
        }
        entries << entry;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            // A trailing comma yields a final empty entry, so a, gives a and an empty entry; empty
            // text gives no entries at all.
            if (i == n)
                entries << QString();
        }
    }
    return entries;
}

QString FieldProperties::value(const QString &name) const
{
    for (const QString &entry : m_entries) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        // The first entry whose name matches wins; an entry with no = never matches.
        if (equals >= 0 && QStringView(entry).left(equals).compare(name, Qt::CaseInsensitive) == 0)
            return entry.mid(equals + 1);
    }
    return QString();
}

int FieldProperties::integer(const QString &name) const
{
    // A missing or non-numeric value gives 0.
    return value(name).toInt();
}

int FieldProperties::strictInteger(const QString &name) const
{
    const QString text = value(name);
    // Only a missing or empty value counts as 0; any other text that is not an integer throws.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' no es un valor entero válido").arg(text).toStdString());
    return number;
}
