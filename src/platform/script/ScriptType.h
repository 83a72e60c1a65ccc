#pragma once

#include "ScriptRecordType.h"
#include "ScriptValue.h"

// How an integer type of the dialects stores its values: Int64 keeps all 64 bits, the others wrap
// around on overflow as the dialects' fixed-size integers do (Integer is 32-bit).
enum class ScriptIntKind : quint8 { Int64, Int32, UInt32, Int16, UInt16, Int8, UInt8 };

// A declared type as the runtime uses it: the value kind a variable converts to when assigned, the
// integer width, and for arrays and records what a fresh variable holds.
struct ScriptType {
    QString name;
    ScriptValue::Type value = ScriptValue::Type::Empty;   // Empty: variant
    ScriptIntKind intKind = ScriptIntKind::Int64;
    // Arrays: a static array has count elements from low; a dynamic one starts empty.
    bool isStatic = false;
    qint64 low = 0;
    qint64 count = 0;
    std::shared_ptr<const ScriptType> element;
    // Records
    std::shared_ptr<const ScriptRecordType> record;
    // Enumerations and subranges: the ordinal range (low..high); high < low when not ordinal.
    qint64 ordinalLow = 0;
    qint64 ordinalHigh = -1;

    bool needsFreshValue() const { return value == ScriptValue::Type::Array || value == ScriptValue::Type::Record; }
    // What a new variable of this type holds: 0, '', False, nil, a new array or record...
    ScriptValue initialValue() const;

    static std::shared_ptr<const ScriptType> scalar(ScriptValue::Type value, ScriptIntKind intKind = ScriptIntKind::Int64);
    static std::shared_ptr<const ScriptType> variant();
    // value wrapped to the integer kind.
    static qint64 wrap(qint64 value, ScriptIntKind kind)
    {
        switch (kind) {
        case ScriptIntKind::Int32: return qint32(quint32(quint64(value)));
        case ScriptIntKind::UInt32: return quint32(quint64(value));
        case ScriptIntKind::Int16: return qint16(quint16(quint64(value)));
        case ScriptIntKind::UInt16: return quint16(quint64(value));
        case ScriptIntKind::Int8: return qint8(quint8(quint64(value)));
        case ScriptIntKind::UInt8: return quint8(quint64(value));
        default: return value;
        }
    }
};
