#pragma once

#include "ScriptRoutine.h"

#include <QHash>

// A compiled script: its globals, its routines and its main block.
struct ScriptProgram {
    std::vector<ScriptVariable> globals;
    std::vector<std::unique_ptr<ScriptRoutine>> routines;
    std::unique_ptr<ScriptRoutine> main;

    QHash<QString, int> routineIndex;       // lower-case name -> index in routines
    std::vector<ScriptValue::Type> globalTypes;
    std::vector<const ScriptVariable *> globalDecls; // per global slot; null for implicit ones
    std::vector<std::pair<int, const ScriptNode *>> globalInits; // slot, initial value, in order
};
