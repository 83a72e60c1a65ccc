/*
 * Writes the grid as a SYLK file: begin writes the header, the bounds record and row 1 of titles,
 * each row writes the next row's cell records and may flush, and end writes the closing record and
 * flushes. setRow keeps the current row number and the record prefix built from it, so every cell
 * of a row reuses that prefix. Finite numbers go out as values; text is copied as it is when plain
 * ASCII, otherwise converted to the code page.
 */
#include "SylkGridExport.h"

#include <QLocale>

#include <cmath>

namespace {
// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t Cp1252High[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                     0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
                                     0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF are the same byte in the code page; others are
// looked up in the table, where index i stands for byte 0x80 + i, and become '?' when absent.
char cp1252(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i) {
        if (Cp1252High[i] == u)
            return char(0x80 + i);
    }
    return '?';
}

// A surrogate pair gives one '?': its high half is in no table entry and its low half is skipped.
void appendText(QByteArray &out, const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ';')
            out += ";;";
        else if (u < 0x20 || u == 0x7F)
            out += ' ';
        else if (c.isLowSurrogate())
            continue;
        else
            out += cp1252(u);
    }
}
}

void SylkGridExport::begin(const QStringList &titles, const QStringList &, int rows)
{
    out() += "ID;PWXL;N;E\r\n";
    // With 5 rows and 3 titles this is "B;Y6;X3", one extra row for the titles.
    out() += "B;Y" + QByteArray::number(rows + 1) + ";X" + QByteArray::number(titles.size()) + "\r\n";
    setRow(1);
    for (qsizetype i = 0; i < titles.size(); ++i)
        textCell(int(i), titles.at(i));
}

void SylkGridExport::row(const QVector<Cell> &cells)
{
    setRow(m_row + 1);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const Cell &cell = cells.at(i);
        // Infinite and NaN numbers fall back to the text; an empty text writes no record, leaving
        // the cell blank.
        if (cell.number && std::isfinite(*cell.number)) {
            out() += m_cellStart;
            out() += QByteArray::number(i + 1);
            out() += ";K";
            // Shortest digits that read back as the same double, so 0.1 is written as "0.1".
            out() += QByteArray::number(*cell.number, 'g', QLocale::FloatingPointShortest);
            out() += "\r\n";
        } else if (!cell.text.isEmpty()) {
            textCell(int(i), cell.text);
        }
    }
    flush();
}

void SylkGridExport::setRow(int row)
{
    m_row = row;
    m_cellStart = "C;Y" + QByteArray::number(row) + ";X";
}

void SylkGridExport::textCell(int column, const QString &text)
{
    out() += m_cellStart;
    // Columns are 1-based in the file, so column 0 becomes X1.
    out() += QByteArray::number(column + 1);
    out() += ";K\"";
    // Plain ASCII reads the same in UTF-8 and in the code page.
    if (!appendPlain(text, [](char16_t u) { return u >= 0x7F || u < 0x20 || u == ';'; }))
        appendText(out(), text);
    out() += "\"\r\n";
}

void SylkGridExport::end()
{
    out() += "E\r\n";
    flush(true);
}
