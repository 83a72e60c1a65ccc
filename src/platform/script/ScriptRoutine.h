#pragma once

#include "ScriptVariable.h"

// A procedure, function (or Sub) of a script, or its main block (empty name). The parser fills the
// declaration; the resolver fills the frame layout.
struct ScriptRoutine {
    QString name;
    QString key;
    bool isFunction = false;
    QString resultTypeKey;
    ScriptValue::Type resultType = ScriptValue::Type::Empty;
    std::vector<ScriptVariable> params;
    std::vector<ScriptVariable> locals;
    ScriptNodePtr body;
    int line = 0;
    int column = 0;

    int requiredParams = 0;
    int frameSize = 0;
    int resultSlot = -1;
    std::vector<ScriptValue> frameTemplate;  // initial slot values
    std::vector<int> arraySlots;             // slots that get a fresh array on every call
    std::vector<const ScriptVariable *> arrayDecls;
};
