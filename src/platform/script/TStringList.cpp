/*
 * Keeps the lines in one QStringList. Text and setText convert between the list and a single
 * string, and indexed access throws std::out_of_range outside the list.
 */
#include "TStringList.h"

#include <QRegularExpression>

#include <stdexcept>

QString TStringList::Text() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TStringList::setText(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // A trailing break leaves an empty last piece, and dropping it lets setText(Text()) give back
    // the same lines, e.g. "a\r\nb\r\n" → ["a", "b"]; an empty text gives an empty list.
    m_lines = text.split(lineBreak);
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

QString TStringList::Strings(int index) const
{
    if (index < 0 || index >= m_lines.size())
        throw std::out_of_range(QStringLiteral("Índice de lista fuera de rango (%1)").arg(index).toStdString());
    return m_lines.at(index);
}

int TStringList::Add(const QString &line)
{
    m_lines.append(line);
    return int(m_lines.size()) - 1;
}

void TStringList::Insert(int index, const QString &line)
{
    // Unlike Strings, this accepts index == Count, which appends.
    if (index < 0 || index > m_lines.size())
        throw std::out_of_range(QStringLiteral("Índice de lista fuera de rango (%1)").arg(index).toStdString());
    m_lines.insert(index, line);
}

void TStringList::Delete(int index)
{
    // Called only for its range check, so Delete throws the same out_of_range as Strings before
    // anything is removed.
    Strings(index);
    m_lines.removeAt(index);
}

int TStringList::IndexOf(const QString &line) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).compare(line, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
