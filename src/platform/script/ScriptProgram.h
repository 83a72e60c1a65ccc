#pragma once

#include "ScriptRoutine.h"

#include <QHash>

// A compiled script: its types, globals, routines and main block.
struct ScriptProgram {
    std::vector<ScriptVariable> types;
    std::vector<ScriptVariable> globals;
    std::vector<std::unique_ptr<ScriptRoutine>> routines;   // top-level and nested ones
    std::unique_ptr<ScriptRoutine> main;

    QHash<QString, int> routineIndex;   // lower-case name -> index in routines; top-level routines only
    std::vector<std::shared_ptr<const ScriptType>> globalTypes;     // per global slot
    std::vector<std::pair<int, const ScriptNode *>> globalInits;    // slot, initial value, in order
};
