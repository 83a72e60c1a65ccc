/*
 * Writes grid rows as lines of tab-separated cells. begin writes the byte-order mark and the
 * titles, row writes one line and flushes, and end flushes the rest.
 */
#include "TextGridExport.h"

namespace {
QString flattened(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}
}

void TextGridExport::begin(const QStringList &titles, const QStringList &, int)
{
    out() += "\xEF\xBB\xBF";
    line(titles);
}

void TextGridExport::row(const QVector<Cell> &cells)
{
    QStringList texts;
    texts.reserve(cells.size());
    for (const Cell &cell : cells)
        texts << cell.text;
    line(texts);
    flush();
}

void TextGridExport::line(const QStringList &texts)
{
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out() += '\t';
        // When appendPlain does not take a cell, its tabs and line breaks become blanks and the
        // result is written as UTF-8.
        if (!appendPlain(texts.at(i), [](char16_t u) { return u == '\t' || u == '\n' || u == '\r'; }))
            out() += flattened(texts.at(i)).toUtf8();
    }
    out() += "\r\n";
}

void TextGridExport::end()
{
    flush(true);
}
