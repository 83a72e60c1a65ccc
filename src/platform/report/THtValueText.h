#pragma once

#include "ScriptValue.h"

#include <QString>

class TField;

// How template values become text: a field's value as a script value, the plain text of a value, the
// text under a display format, and HTML escaping.
class THtValueText {
public:
    // Null for a null field; dates as date-times, numbers, booleans and texts as such.
    static ScriptValue fieldValue(const TField *field);
    // Empty for empty and null; dates "dd/mm/yyyy" (with the time when there is one); numbers in the
    // locale's form.
    static QString plain(const ScriptValue &value);
    // Numbers (and texts that hold one) under a float pattern, dates under a date pattern; anything
    // else, or an empty pattern, as plain.
    static QString formatted(const ScriptValue &value, const QString &pattern);
    // Appends text with &, <, >, " and ' written as entities.
    static void appendEscaped(QString &out, QStringView text);
    static QString escaped(QStringView text);
};
