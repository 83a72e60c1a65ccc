#pragma once

#include <QString>

#include <functional>

class ScriptRegistry;

// The routines and constants every script sees, in both dialects: text (IntToStr, Copy, Pos, Format...,
// and Basic's Len, Mid, InStr, CStr...), dates (Now, FormatDateTime, EncodeDate, DecodeDate...), numbers
// (Round, Trunc, Abs...), variants (Assigned, VarIsNull...), Inc/Dec/SetLength, ShowMessage and MsgBox
// (through showMessage), True, False, nil, Null, Unassigned, Nothing, Empty, rfReplaceAll, rfIgnoreCase.
class ScriptStandardLibrary {
public:
    static void install(ScriptRegistry &registry, const std::function<void(const QString &)> &showMessage);
};
