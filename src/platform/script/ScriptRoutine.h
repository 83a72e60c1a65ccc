#pragma once

#include "ScriptVariable.h"

// A procedure, function (or Sub) of a script, or its main block (empty name). The parser fills the
// declaration; the resolver fills the frame layout. A routine declared inside another one (level > 0)
// reaches the variables of the routines around it.
struct ScriptRoutine {
    QString name;
    QString key;
    bool isFunction = false;
    std::shared_ptr<ScriptTypeSyntax> resultSyntax;
    std::vector<ScriptVariable> params;
    std::vector<ScriptVariable> locals;
    std::vector<ScriptVariable> types;   // type names declared inside the routine
    std::vector<int> nested;             // routines declared inside, as indexes into the program's routines
    int parent = -1;                     // the routine this one is declared in
    int level = 0;
    bool handlesErrors = false;          // has Basic "On Error" statements
    ScriptNodePtr body;
    int line = 0;
    int column = 0;

    ScriptValue::Type resultType = ScriptValue::Type::Empty;
    ScriptIntKind resultIntKind = ScriptIntKind::Int64;
    std::shared_ptr<const ScriptType> result;
    int requiredParams = 0;
    bool hasVarParams = false;
    int frameSize = 0;
    int resultSlot = -1;
    std::vector<ScriptValue> frameTemplate;   // initial slot values
    bool trivialFrame = false;                // every initial value is a plain number, boolean or empty
    // Per parameter, what a call needs: the declared type and width, and the default value.
    struct Param {
        ScriptValue::Type type;
        ScriptIntKind intKind;
        const ScriptNode *init;
        bool byRef;
    };
    std::vector<Param> paramInfo;
    // Slots that get a fresh array or record on every call, with their types.
    std::vector<std::pair<int, std::shared_ptr<const ScriptType>>> freshSlots;
};
