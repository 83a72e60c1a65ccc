#pragma once

#include "ScriptRuntimeError.h"

// Raised when a run exceeds its instruction limit or the host asked it to stop. Script handlers
// (try/except) never catch it.
class ScriptStoppedError : public ScriptRuntimeError {
public:
    ScriptStoppedError() : ScriptRuntimeError(QStringLiteral("Script detenido"), QStringLiteral("EScriptStopped")) {}
};
