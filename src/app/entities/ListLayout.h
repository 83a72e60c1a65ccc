#pragma once

#include <initializer_list>

class TwwDataGrid;

// The designed columns of an entity list's grid.
class ListLayout {
public:
    // A column: its field, title and width; without a width it is hidden and titled with its field name.
    struct Column {
        const char *field;
        const char *title = nullptr;   // UTF-8
        int width = 0;
    };

    static void addColumns(TwwDataGrid *grid, std::initializer_list<Column> columns);
};
