#pragma once

#include "GridExportWriter.h"

// A SYLK spreadsheet: a cell record per value, numbers as numbers and everything else as text. Texts are
// written in the Windows-1252 code page that spreadsheet programs read SYLK files in (a character that
// it lacks becomes "?"); ";" is doubled and control characters become blanks.
class SylkGridExport : public GridExportWriter {
public:
    explicit SylkGridExport(QIODevice &device) : GridExportWriter(device) {}

    void begin(const QStringList &titles, const QStringList &fieldNames, int rows) override;
    void row(const QVector<Cell> &cells) override;
    void end() override;

private:
    void setRow(int row);
    void textCell(int column, const QString &text);

    int m_row = 0;            // 1-based number of the last row written
    QByteArray m_cellStart;   // "C;Y<row>;X" of that row
};
