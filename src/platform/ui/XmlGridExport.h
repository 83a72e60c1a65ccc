#pragma once

#include "GridExportWriter.h"

#include <QStringList>

// An XML document: the columns (field and title), then one Row element per row holding a Cell element
// per column, named by its field. Characters that XML cannot hold are left out.
class XmlGridExport : public GridExportWriter {
public:
    explicit XmlGridExport(QIODevice &device) : GridExportWriter(device) {}

    void begin(const QStringList &titles, const QStringList &fieldNames, int rows) override;
    void row(const QVector<Cell> &cells) override;
    void end() override;

private:
    QList<QByteArray> m_cellOpenings;   // per column: <Cell Field="...">
};
