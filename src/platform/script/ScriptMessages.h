#pragma once

#include <QCoreApplication>

// The texts the engine shows to users are English source texts of the "ScriptEngine" translation context:
// ScriptMessages::tr("Unknown member '%1' of class %2").arg(...), arguments filled in after translation.
// Without an installed translator they read as written.
class ScriptMessages {
    Q_DECLARE_TR_FUNCTIONS(ScriptEngine)
};
