#pragma once

#include "ScriptNode.h"
#include "ScriptType.h"
#include "ScriptTypeSyntax.h"

// A declared variable, constant, parameter, record field or type name. syntax is the type as written
// (null: variant); the resolver sets type from it.
struct ScriptVariable {
    QString name;
    QString key;
    std::shared_ptr<ScriptTypeSyntax> syntax;
    std::shared_ptr<const ScriptType> type;
    bool isConst = false;
    bool byRef = false;
    ScriptNodePtr init; // initial value, or a parameter's default
    int line = 0;
    int column = 0;

    ScriptValue::Type valueType() const { return type ? type->value : ScriptValue::Type::Empty; }
    ScriptIntKind intKind() const { return type ? type->intKind : ScriptIntKind::Int64; }
};
