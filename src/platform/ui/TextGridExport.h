#pragma once

#include "GridExportWriter.h"

// Tab-separated UTF-8 text with a byte-order mark: a line of titles, then a line per row. Tabs and line
// breaks inside a cell become blanks, so that every line holds one row.
class TextGridExport : public GridExportWriter {
public:
    explicit TextGridExport(QIODevice &device) : GridExportWriter(device) {}

    void begin(const QStringList &titles, const QStringList &fieldNames, int rows) override;
    void row(const QVector<Cell> &cells) override;
    void end() override;

private:
    void line(const QStringList &texts);
};
