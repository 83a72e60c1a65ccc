#pragma once

#include "ScriptValue.h"

#include <functional>

// A function the host offers to scripts. The body gets the arguments the script passed (between
// minArgs and maxArgs of them; maxArgs -1 means any number) and answers the result, which is converted
// to resultKind unless that is Empty. Arguments whose bit is set in byRefArgs must be variables in the
// script; what the body leaves in args at those positions is written back to them.
struct ScriptHostFunction {
    using Body = std::function<ScriptValue(QList<ScriptValue> &args)>;

    QString name;
    int minArgs = 0;
    int maxArgs = 0;
    ScriptValue::Type resultKind = ScriptValue::Type::Empty;
    quint32 byRefArgs = 0;
    Body body;
};
