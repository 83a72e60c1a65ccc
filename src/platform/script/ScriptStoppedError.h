#pragma once

#include "ScriptRuntimeError.h"

// Raised when a run exceeds its instruction limit, its time limit or its memory, or the host asked it to
// stop: "Script detenido", followed by the reason when there is one. Script handlers (try/except) never
// catch it.
class ScriptStoppedError : public ScriptRuntimeError {
public:
    explicit ScriptStoppedError(const QString &reason = QString())
        : ScriptRuntimeError(reason.isEmpty() ? QStringLiteral("Script detenido") : QStringLiteral("Script detenido: ") + reason,
                             QStringLiteral("EScriptStopped")),
          m_reason(reason)
    {
    }
    // Why the run stopped, in Spanish; empty for a spent step or time budget and for a stop request.
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};
