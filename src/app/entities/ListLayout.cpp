/*
 * Adds designed columns to a list grid inside one Begin/EndUpdate pair; the field name stands in
 * for a missing title.
 */
#include "ListLayout.h"

#include "TwwDataGrid.h"

void ListLayout::addColumns(TwwDataGrid *grid, std::initializer_list<Column> columns)
{
    grid->BeginUpdate();
    for (const Column &column : columns) {
        const QString field = QLatin1String(column.field);
        TwwColumn *added = grid->AddColumn(field, column.title ? QString::fromUtf8(column.title) : field);
        // A width of zero or less hides the column, which stays in the grid.
        if (column.width > 0)
            added->setWidth(column.width);
        else
            added->setVisible(false);
    }
    grid->EndUpdate();
}
