// Grid layouts of the data module's window side: the column order, widths, visibility and filter of
// windows' grids in "layout.ini".
#include "DataModuleWidgets.h"

#include "GridLayoutStore.h"
#include "TDataSet.h"
#include "TForm.h"
#include "TwwDataGrid.h"
#include "UnitDataModuleMain.h"

// With bSave, writes each grid's columns and its data set's filter to layout.ini; otherwise reads
// them back into the grid. Entries are keyed by sFormName and the grid's object name, and grids
// lacking a data source or a data set are skipped.
void DataModuleWidgets::SetGridLayout(QObject *ParentControl, const QString &sFormName, bool bSave)
{
    GridLayoutStore store(m_module.sPath + QStringLiteral("layout.ini"));
    for (QObject *component : TForm::Components(ParentControl)) {
        // The class name must match exactly and with case, so a grid class derived from
        // TwwDataGrid is not taken.
        if (qstrcmp(component->metaObject()->className(), "TwwDataGrid") != 0)
            continue;
        auto *grid = static_cast<TwwDataGrid *>(component);
        TDataSet *dataSet = grid->DataSet();
        if (!grid->DataSource() || !dataSet)
            continue;
        if (bSave) {
            QList<GridLayoutStore::Column> columns;
            for (int i = 0; i < grid->ColumnCount(); ++i) {
                const TwwColumn *column = grid->Columns(i);
                // The per-column filter is saved empty, because the grid's single data set filter
                // is passed to save() once for the whole grid.
                columns.append({column->FieldName(), column->Width(), column->Visible(), QString()});
            }
            store.save(sFormName, grid->objectName(), columns, dataSet->Filter());
            continue;
        }
        const QList<GridLayoutStore::Column> saved = store.restore(sFormName, grid->objectName(), grid->ColumnCount());
        grid->BeginUpdate();
        for (int i = 0; i < saved.size(); ++i) {
            const GridLayoutStore::Column &column = saved.at(i);
            // A saved entry with no field name, or one whose field the grid no longer has, is
            // skipped. Every other column moves to index i, its place in the saved list.
            TwwColumn *found = column.fieldName.isEmpty() ? nullptr : grid->ColumnByFieldName(column.fieldName);
            if (!found)
                continue;
            grid->MoveColumn(grid->ColumnIndex(found), i);
            found->setWidth(column.width);
            found->setVisible(column.visible);
            // Each non-empty filter read back replaces the data set's filter, so when several
            // entries carry one, the last of them wins.
            if (!column.filter.isEmpty())
                dataSet->setFilter(column.filter);
        }
        grid->EndUpdate();
    }
}
