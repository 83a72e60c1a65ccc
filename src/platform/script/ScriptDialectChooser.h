#pragma once

#include "ScriptDialect.h"

#include <QString>

// Tells which dialect a script is written in, for hosts that take scripts in either dialect.
//
// The rule: a script is compiled in its likely dialect first and, when it does not compile in that one
// but does in the other, in the other. When it compiles in neither, the likely dialect's error is the one
// reported. The likely dialect is Basic when more lines begin with words or marks only Basic uses (Dim,
// ReDim, Sub, Call, Set, Print, Next, Wend, Loop, ElseIf, Rem, On Error, Select Case, Option, End Sub,
// End Function, End If, End Select, End With, End While, Exit Sub, Exit Function, a ' comment) than
// begin with words or marks only Pascal uses (begin, end; end. var type uses program procedure repeat
// until, { (* and // comments) or hold ":="; Pascal otherwise. So a Basic script of main-block statements
// alone ("Dim s" / "s = 1" / "Print s") is Basic, and a text that both dialects read alike runs the same.
class ScriptDialectChooser {
public:
    static ScriptDialect likelyDialect(const QString &source);
};
