#pragma once

#include "ScriptFormatting.h"

class ScriptRegistry;

// Routines of the Basic dialect (VBScript's names): Len, Left, Mid, InStr, Split, Join, CInt, CDate,
// DateSerial, Year, DateAdd, DateDiff, IsNumeric, IIf, Format and the like. Where Basic gives a name
// another meaning than Pascal (Sqr is the square root, Format takes the value first), only Basic scripts
// see the Basic one.
class ScriptBasicFunctions {
public:
    static void install(ScriptRegistry &registry, const ScriptFormatting::Settings &format);
};
