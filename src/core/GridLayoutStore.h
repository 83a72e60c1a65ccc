#pragma once

#include <QList>
#include <QString>

// The column layouts of grids in "layout.ini" (UTF-16 LE with a byte-order mark): one section per
// column named layout name + "." + grid name + "." + position, keys Width, FieldName, Visible, FilterStr.
class GridLayoutStore {
public:
    struct Column {
        QString fieldName;
        int width = 100;
        bool visible = false;
        QString filter;   // FilterStr; empty when absent
    };

    explicit GridLayoutStore(const QString &fileName);

    // Erases and rewrites the sections of the grid's columns; FilterStr goes into the sections of
    // columns whose field name begins the filter text (compared with case). Writes the file.
    void save(const QString &formName, const QString &gridName, const QList<Column> &columns, const QString &filterText);
    // The saved column of each position 0..count-1; a position without a section has an empty field name.
    QList<Column> restore(const QString &formName, const QString &gridName, int count) const;

private:
    QString m_fileName;
};
