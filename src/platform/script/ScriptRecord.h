#pragma once

#include "ScriptMemory.h"
#include "ScriptRecordType.h"
#include "ScriptValue.h"

// The value of a record variable. Records are copied when assigned (ScriptValue shares them until then,
// so that "P.X := 1" changes the variable's own record). A record made during a run charges the run's
// memory (ScriptMemory) for as long as it lives.
class ScriptRecord {
public:
    explicit ScriptRecord(std::shared_ptr<const ScriptRecordType> type);
    ~ScriptRecord();
    ScriptRecord(const ScriptRecord &) = delete;
    ScriptRecord &operator=(const ScriptRecord &) = delete;

    const ScriptRecordType &type() const { return *m_type; }
    const std::vector<ScriptValue> &fields() const { return m_fields; }
    // Sets a field, converted to its declared type.
    void set(int index, const ScriptValue &value);
    // A copy whose records and static arrays are copies too; records nested deeper than kMaxNesting raise
    // ScriptRuntimeError.
    std::shared_ptr<ScriptRecord> clone(int depth = 0) const;

    static constexpr int kMaxNesting = 256;

private:
    // Stores a field as it is, charging the memory for it.
    void store(int index, ScriptValue value);
    // Gives back all it charged and frees its fields (a record that could not be made, or goes).
    void freeAll() noexcept;

    std::shared_ptr<const ScriptRecordType> m_type;
    std::vector<ScriptValue> m_fields;
    ScriptMemory::Charge m_charge;
};
