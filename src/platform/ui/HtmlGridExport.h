#pragma once

#include "GridExportWriter.h"

// An HTML page holding one table: a header row of titles, then the rows; numbers aligned right.
class HtmlGridExport : public GridExportWriter {
public:
    explicit HtmlGridExport(QIODevice &device) : GridExportWriter(device) {}

    void begin(const QStringList &titles, const QStringList &fieldNames, int rows) override;
    void row(const QVector<Cell> &cells) override;
    void end() override;
};
