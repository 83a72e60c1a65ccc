/*
 * save and restore share the section name form.grid.position, so columns are matched by position,
 * not by field name.
 */
#include "GridLayoutStore.h"

#include "IniFile.h"

namespace {
QString sectionName(const QString &formName, const QString &gridName, int position)
{
    return formName + QLatin1Char('.') + gridName + QLatin1Char('.') + QString::number(position);
}
}

GridLayoutStore::GridLayoutStore(const QString &fileName) : m_fileName(fileName) {}

void GridLayoutStore::save(const QString &formName, const QString &gridName, const QList<Column> &columns,
                           const QString &filterText)
{
    IniFile ini(m_fileName, IniFile::Encoding::Utf16LE);
    for (int i = 0; i < columns.size(); ++i) {
        const Column &column = columns.at(i);
        const QString section = sectionName(formName, gridName, i);
        // Erasing first drops a FilterStr left by an earlier save. Sections at positions beyond
        // the new column count are left untouched.
        ini.EraseSection(section);
        ini.WriteInteger(section, QStringLiteral("Width"), column.width);
        ini.WriteString(section, QStringLiteral("FieldName"), column.fieldName);
        ini.WriteBool(section, QStringLiteral("Visible"), column.visible);
        // A prefix test with case: the text "Nombre LIKE 'A%'" also goes to a column named "Nom".
        if (!column.fieldName.isEmpty() && filterText.startsWith(column.fieldName))
            ini.WriteString(section, QStringLiteral("FilterStr"), filterText);
    }
    ini.UpdateFile();
}

QList<GridLayoutStore::Column> GridLayoutStore::restore(const QString &formName, const QString &gridName, int count) const
{
    const IniFile ini(m_fileName);
    QList<Column> columns;
    for (int i = 0; i < count; ++i) {
        const QString section = sectionName(formName, gridName, i);
        Column column;
        column.fieldName = ini.ReadString(section, QStringLiteral("FieldName"));
        column.width = ini.ReadInteger(section, QStringLiteral("Width"), 100);
        // Only the exact text "1" counts as visible. A missing width gives 100.
        column.visible = ini.ReadString(section, QStringLiteral("Visible")) == QLatin1String("1");
        column.filter = ini.ReadString(section, QStringLiteral("FilterStr"));
        columns << column;
    }
    return columns;
}
