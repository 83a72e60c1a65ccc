#pragma once

#include "FieldType.h"

#include <QString>
#include <QStringList>

// The filter text a list window's filter panel writes from a field, an operator and a typed value, and
// reads back into the panel. The text is field name, operator, value: Importe>=100, Nombre='Ana',
// Nombre LIKE '%pan%'. Texts and dates are quoted with their quotes doubled; numbers, Booleans and
// other kinds must be a plain number ("12,5" is taken as 12.5), and a Boolean's sí or no becomes 1 or 0.
// "contiene" (" LIKE ") finds the value as it is written: its %, _ and \ are escaped (ESCAPE '\').
// A field name that is not a plain word is written in brackets.
class ListFilterText {
public:
    // The operators at the positions of the panel's two operator combos.
    static const QStringList &OperatorWords();   // "igual", "mayor", ... "contiene"
    static const QStringList &Operators();       // "=", ">", ... " LIKE "

    // Throws DataError with a message for the user when the value does not fit the field.
    static QString build(const QString &fieldName, TFieldType type, int operatorIndex, const QString &value);

    // What the panel shows for a filter text: the field among fieldNames that the text starts with
    // (-1 when none), the operator that follows it, and the value.
    struct Reading {
        int field = -1;
        int operatorIndex = 0;
        QString value;
    };
    static Reading read(const QString &filter, const QStringList &fieldNames);
};
