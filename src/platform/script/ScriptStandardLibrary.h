#pragma once

#include "ScriptFormatting.h"

#include <functional>

class ScriptRegistry;

// The routines and constants every script sees: text (ScriptTextFunctions), dates (ScriptDateFunctions),
// numbers (ScriptMathFunctions), Basic's own names (ScriptBasicFunctions), and here variants, objects,
// Inc/Dec/SetLength/Include/Exclude, ShowMessage and MsgBox (through showMessage), WriteLn, Write and
// Print (through write), Abort, and the constants True, False, nil, Null, Unassigned, Nothing, Empty,
// rfReplaceAll, rfIgnoreCase, MaxInt, sLineBreak and Basic's vb constants.
class ScriptStandardLibrary {
public:
    using Sink = std::function<void(const QString &)>;
    static void install(ScriptRegistry &registry, const ScriptFormatting::Settings &format, const Sink &showMessage,
                        const Sink &write);
};
