#pragma once

#include "UnitFrameList.h"
#include "UnitQDBForm.h"

#include <initializer_list>

// What an entity list sets before the generic creation: its table, key, data module table, first id and
// record window, and the designed columns of its grid.
class ListLayout {
public:
    struct Setup {
        const char *table;
        const char *key;
        TDataSet *dataSet;
        const char *firstId;
        const char *recordLayout;   // the record window's TagString
    };

    // Sets the list's table, key (unique in the table), master query text (from its QueryMaster), data
    // module table and first id, makes its record window of class TRecord and lends it the list's datasets.
    template <typename TRecord> static void prepare(TQDBFormList *list, const Setup &setup)
    {
        list->sTabla = QLatin1String(setup.table);
        list->sClave = QLatin1String(setup.key);
        list->sSQL = list->QueryMaster->SQL();
        list->pDataSetToUpdate = setup.dataSet;
        list->sFirstID = QLatin1String(setup.firstId);
        // No two rows of an entity table share a key.
        list->entryCheck.uniqueKey = true;
        list->pFormEdit = TForm::Create<TRecord>(list);
        list->pFormEdit->setTagString(QLatin1String(setup.recordLayout));
        list->SetDataSources();
    }

    // A column: its field, title and width; without a width it is hidden and titled with its field name.
    struct Column {
        const char *field;
        const char *title = nullptr;   // UTF-8
        int width = 0;
    };

    static void addColumns(TwwDataGrid *grid, std::initializer_list<Column> columns);
};
