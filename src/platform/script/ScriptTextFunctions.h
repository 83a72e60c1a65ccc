#pragma once

#include "ScriptFormatting.h"

class ScriptRegistry;

// Text routines of the Pascal dialect (SysUtils and StrUtils): IntToStr, Copy, Pos, Format, FormatFloat,
// StringReplace, the Ansi... and ...Text/...Str routines, Delete and Insert, and the like. Copy with a
// count below 1 gives ''. Format, FormatFloat and FloatToStrF write the separators of format.
class ScriptTextFunctions {
public:
    static void install(ScriptRegistry &registry, const ScriptFormatting::Settings &format);
    // Copy(s, index, count) with the dialect's clipping.
    static QString copy(const QString &text, qint64 index, qint64 count);
    // text with the first count occurrences of from (all when count < 0) replaced by to, in one pass;
    // a result longer than scripts' texts may be raises ScriptRuntimeError as soon as it gets there.
    static QString replaced(const QString &text, const QString &from, const QString &to, Qt::CaseSensitivity cs, qint64 count = -1);
    // Upper or lower case: of the letters a to z only (UpperCase, LowerCase), or of all letters.
    static QString changedCase(const QString &text, bool upper, bool allLetters);
};
