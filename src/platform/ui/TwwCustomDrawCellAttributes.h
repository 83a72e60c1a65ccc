#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class TField;
class TwwColumn;

// What a grid is about to show in one data cell; a custom-draw handler may change Text and FontColor
// (an invalid colour keeps the grid's own). After a title cell is drawn, Canvas and Rect let a handler
// draw over it (Row is then -1).
struct TwwCustomDrawCellAttributes {
    TwwColumn *Column = nullptr;
    TField *Field = nullptr;  // nullptr when the dataset has no field of the column's name
    int Row = 0;  // among the dataset's visible records, from 0
    QString Text;
    QColor FontColor;
    QPainter *Canvas = nullptr;
    QRect Rect;
};
