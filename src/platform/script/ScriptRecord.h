#pragma once

#include "ScriptRecordType.h"
#include "ScriptValue.h"

// The value of a record variable. Records are copied when assigned (ScriptValue shares them until then,
// so that "P.X := 1" changes the variable's own record).
class ScriptRecord {
public:
    explicit ScriptRecord(std::shared_ptr<const ScriptRecordType> type);
    ~ScriptRecord() { ScriptValue::dispose(m_fields); }
    ScriptRecord(const ScriptRecord &) = delete;
    ScriptRecord &operator=(const ScriptRecord &) = delete;

    const ScriptRecordType &type() const { return *m_type; }
    ScriptValue &field(int index) { return m_fields[size_t(index)]; }
    const std::vector<ScriptValue> &fields() const { return m_fields; }
    // Sets a field, converted to its declared type.
    void set(int index, const ScriptValue &value);
    // A copy whose records and static arrays are copies too; records nested deeper than kMaxNesting raise
    // ScriptRuntimeError.
    std::shared_ptr<ScriptRecord> clone(int depth = 0) const;

    static constexpr int kMaxNesting = 256;

private:
    std::shared_ptr<const ScriptRecordType> m_type;
    std::vector<ScriptValue> m_fields;
};
