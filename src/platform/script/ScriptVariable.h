#pragma once

#include "ScriptNode.h"

// A declared variable, constant or parameter. typeKey is the declared type name in lower case (empty:
// variant); the resolver turns it into type. Arrays: elementKey names the element type; a static array
// spans low..high.
struct ScriptVariable {
    QString name;
    QString key;
    QString typeKey;
    ScriptValue::Type type = ScriptValue::Type::Empty;
    bool isArray = false;
    bool isStaticArray = false;
    QString elementKey;
    ScriptValue::Type elementType = ScriptValue::Type::Empty;
    qint64 low = 0;
    qint64 high = -1;
    bool isConst = false;
    bool byRef = false;
    ScriptNodePtr init; // initial value, or a parameter's default
    int line = 0;
    int column = 0;

    // The value a fresh slot of this variable holds.
    ScriptValue initialValue() const;
};
