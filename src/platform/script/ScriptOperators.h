#pragma once

#include "ScriptNode.h"

class ScriptArray;

// Arithmetic, comparison and logic on script values with variant rules: text joins text, text plus a
// number adds when the text reads as a number and joins otherwise ('12' + 3 is 15), numbers promote
// integer -> float, date-time plus a number stays a date-time, null propagates through arithmetic, "/"
// always gives a float; on two sets (arrays) + - * are union, difference and intersection. Errors raise
// ScriptRuntimeError.
class ScriptOperators {
public:
    static ScriptValue binary(ScriptOperator op, const ScriptValue &a, const ScriptValue &b);
    static ScriptValue unary(ScriptOperator op, const ScriptValue &a);
    // -1, 0 or 1; 2 when the values have no order (null with another value, different objects).
    static int compare(const ScriptValue &a, const ScriptValue &b);
    // The comparison operator op applied to a and b.
    static bool test(ScriptOperator op, const ScriptValue &a, const ScriptValue &b);

private:
    static ScriptValue numeric(const ScriptValue &v);
    static ScriptValue setOperation(ScriptOperator op, const ScriptArray &a, const ScriptArray &b);
    static ScriptValue integerOperation(ScriptOperator op, qint64 x, qint64 y);
};
