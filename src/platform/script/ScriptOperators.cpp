/*
 * Evaluates script operators on ScriptValue operands. binary first tries an integer fast path,
 * then set operations on arrays, comparisons through test and compare, joining of text, and
 * variant arithmetic on text and dates. After that it converts both operands to numbers for
 * integer or float arithmetic. Integer arithmetic wraps on overflow instead of failing, and Null
 * operands mostly give Null. compare returns 2 for pairs that have no order, so every test except
 * NotEqual is false for them.
 */
#include "ScriptOperators.h"

#include "ScriptArray.h"
#include "ScriptMemory.h"
#include "ScriptMessages.h"
#include "ScriptRuntimeError.h"

#include <cmath>
#include <limits>

using Type = ScriptValue::Type;

namespace {

ScriptRuntimeError divisionByZero()
{
    return ScriptRuntimeError(ScriptMessages::tr("Division by zero"), QStringLiteral("EDivByZero"));
}

// Arithmetic through quint64 wraps in two's complement without signed overflow: the largest qint64
// plus 1 gives the smallest.
qint64 wrapAdd(qint64 x, qint64 y) { return qint64(quint64(x) + quint64(y)); }
qint64 wrapSub(qint64 x, qint64 y) { return qint64(quint64(x) - quint64(y)); }
qint64 wrapMul(qint64 x, qint64 y) { return qint64(quint64(x) * quint64(y)); }

QString joined(const QString &a, const QString &b)
{
    // The combined length is checked before the texts are joined, and the result is registered
    // with the current ScriptMemory when one is active.
    ScriptValue::checkTextLength(a.size() + b.size());
    QString text = a + b;
    if (ScriptMemory *memory = ScriptMemory::current())
        memory->track(text);
    return text;
}

bool isObjectLike(Type t)
{
    return t == Type::Object || t == Type::Empty;
}

} // namespace

// Integer, Float and Null pass unchanged. Text becomes an Integer when it parses whole (" 12 "
// gives 12) and a Float otherwise ("1.5" gives 1.5). Dates become their float value, and every
// other type goes through toInt.
ScriptValue ScriptOperators::numeric(const ScriptValue &v)
{
    switch (v.type()) {
    case Type::Integer:
    case Type::Float:
    case Type::Null:
        return v;
    case Type::Text: {
        bool ok = false;
        const qint64 i = v.toText().trimmed().toLongLong(&ok);
        return ok ? ScriptValue(i) : ScriptValue(v.toFloat());
    }
    case Type::DateTime:
        return ScriptValue(v.toFloat());
    default:
        return ScriptValue(v.toInt());
    }
}

ScriptValue ScriptOperators::integerOperation(ScriptOperator op, qint64 x, qint64 y)
{
    switch (op) {
    case ScriptOperator::Add: return ScriptValue(wrapAdd(x, y));
    case ScriptOperator::Subtract: return ScriptValue(wrapSub(x, y));
    case ScriptOperator::Multiply: return ScriptValue(wrapMul(x, y));
    case ScriptOperator::Divide:
        if (y == 0)
            throw divisionByZero();
        return ScriptValue(double(x) / double(y));
    case ScriptOperator::IntDivide:
        if (y == 0)
            throw divisionByZero();
        // Dividing the smallest qint64 by -1 overflows, so -1 negates with wrapping instead.
        return ScriptValue(y == -1 ? wrapSub(0, x) : x / y);
    case ScriptOperator::Modulo:
        if (y == 0)
            throw divisionByZero();
        // Any integer modulo -1 is 0, which also avoids the same overflow.
        return ScriptValue(y == -1 ? qint64(0) : x % y);
    // Shift counts are masked to 0..63 and the shift is done unsigned, so a right shift fills with
    // zeros and -8 shr 1 gives a large positive number.
    case ScriptOperator::ShiftLeft: return ScriptValue(qint64(quint64(x) << (y & 63)));
    case ScriptOperator::ShiftRight: return ScriptValue(qint64(quint64(x) >> (y & 63)));
    case ScriptOperator::And: return ScriptValue(x & y);
    case ScriptOperator::Or: return ScriptValue(x | y);
    case ScriptOperator::Xor: return ScriptValue(x ^ y);
    // Power always yields a float, even for two integers.
    case ScriptOperator::Power: return ScriptValue(std::pow(double(x), double(y)));
    // The comparison operators end up here and yield a Boolean from test.
    default: return ScriptValue(test(op, ScriptValue(x), ScriptValue(y)));
    }
}

ScriptValue ScriptOperators::binary(ScriptOperator op, const ScriptValue &a, const ScriptValue &b)
{
    const qint64 *ia = a.intPtr();
    const qint64 *ib = b.intPtr();
    // Concat must join texts and Is compares identity, so both skip the integer path even for two
    // integers.
    if (ia && ib && op != ScriptOperator::Concat && op != ScriptOperator::Is)
        return integerOperation(op, *ia, *ib);
    const Type ta = a.type(), tb = b.type();
    // On two arrays, + gives the union, * the intersection and - the difference of the sets.
    if (ta == Type::Array && tb == Type::Array && (op == ScriptOperator::Add || op == ScriptOperator::Multiply || op == ScriptOperator::Subtract))
        return setOperation(op, *a.toArray(), *b.toArray());
    switch (op) {
    case ScriptOperator::Equal:
    case ScriptOperator::NotEqual:
    case ScriptOperator::Less:
    case ScriptOperator::Greater:
    case ScriptOperator::LessEqual:
    case ScriptOperator::GreaterEqual:
        return ScriptValue(test(op, a, b));
    case ScriptOperator::Is:
        if (isObjectLike(ta) && isObjectLike(tb))
            return ScriptValue(a.toObject() == b.toObject());
        return ScriptValue(a == b);
    case ScriptOperator::Concat:
        return ScriptValue(joined(a.toText(), b.toText()));
    case ScriptOperator::And:
    case ScriptOperator::Or:
    case ScriptOperator::Xor:
        // With a Boolean on either side these work as logical operators; otherwise they work
        // bitwise on integers.
        if (ta == Type::Boolean || tb == Type::Boolean) {
            const bool x = a.toBool(), y = b.toBool();
            return ScriptValue(op == ScriptOperator::And ? (x && y) : op == ScriptOperator::Or ? (x || y) : (x != y));
        }
        return integerOperation(op, a.toInt(), b.toInt());
    case ScriptOperator::ShiftLeft:
    case ScriptOperator::ShiftRight:
    case ScriptOperator::IntDivide:
    case ScriptOperator::Modulo:
        // These integer-only operators give Null for a Null operand instead of converting it.
        if (ta == Type::Null || tb == Type::Null)
            return ScriptValue::null();
        return integerOperation(op, a.toInt(), b.toInt());
    case ScriptOperator::Add:
        if (ta == Type::Text && tb == Type::Text)
            return ScriptValue(joined(a.toText(), b.toText()));
        if (ta == Type::Text || tb == Type::Text) {
            // Variant arithmetic: '12' + 3 is 15; a text that is no number joins the other value.
            const ScriptValue &text = ta == Type::Text ? a : b;
            const ScriptValue &other = ta == Type::Text ? b : a;
            if (other.isNumber()) {
                const ScriptValue number = ScriptValue::numberInText(text.toText());
                if (!number.isEmpty())
                    return ta == Type::Text ? binary(op, number, other) : binary(op, other, number);
            }
            return ScriptValue(joined(a.toText(), b.toText()));
        }
        // Exactly one DateTime operand and a non-Null other give a DateTime sum; two dates fall
        // through to plain numbers.
        if ((ta == Type::DateTime) != (tb == Type::DateTime) && ta != Type::Null && tb != Type::Null)
            return ScriptValue::dateTime(a.toFloat() + b.toFloat());
        break;
    case ScriptOperator::Subtract:
        if (ta == Type::DateTime && tb != Type::DateTime && tb != Type::Null)
            return ScriptValue::dateTime(a.toFloat() - b.toFloat());
        break;
    default:
        break;
    }
    // Both sides now become numbers, and two integers follow the integer rules, so '3' * '4' gives
    // Integer 12.
    const ScriptValue x = numeric(a), y = numeric(b);
    if (x.isNull() || y.isNull())
        return ScriptValue::null();
    if (const qint64 *ix = x.intPtr())
        if (const qint64 *iy = y.intPtr())
            return integerOperation(op, *ix, *iy);
    const double fx = x.toFloat(), fy = y.toFloat();
    switch (op) {
    case ScriptOperator::Add: return ScriptValue(fx + fy);
    case ScriptOperator::Subtract: return ScriptValue(fx - fy);
    case ScriptOperator::Multiply: return ScriptValue(fx * fy);
    case ScriptOperator::Divide:
        if (fy == 0)
            throw ScriptRuntimeError(ScriptMessages::tr("Floating point division by zero"), QStringLiteral("EZeroDivide"));
        return ScriptValue(fx / fy);
    case ScriptOperator::Power: return ScriptValue(std::pow(fx, fy));
    default:
        throw ScriptRuntimeError(ScriptMessages::tr("Invalid operation on %1 and %2").arg(ScriptValue::typeName(ta), ScriptValue::typeName(tb)));
    }
}

// Builds a new array without duplicates, comparing items with Equal. For Multiply it keeps the
// items of a that b contains; for Add and Subtract it keeps those that b lacks, and Add then
// appends b's items not yet present. So [1, 2] + [2, 3] gives [1, 2, 3] and [1, 2, 3] - [2] gives
// [1, 3]. Each lookup scans linearly, so the combined count is capped.
ScriptValue ScriptOperators::setOperation(ScriptOperator op, const ScriptArray &a, const ScriptArray &b)
{
    auto contains = [](const ScriptArray &set, const ScriptValue &value) {
        for (const ScriptValue &item : set.items())
            if (test(ScriptOperator::Equal, item, value))
                return true;
        return false;
    };
    // Sets are small (the dialects' hold 256 elements at most); larger arrays are no sets.
    if (a.count() + b.count() > 65536)
        throw ScriptRuntimeError(ScriptMessages::tr("Sets too large"), QStringLiteral("EInvalidOperation"));
    auto result = std::make_shared<ScriptArray>(0, 0, Type::Empty);
    for (const ScriptValue &item : a.items())
        if ((op == ScriptOperator::Multiply) == contains(b, item) && !contains(*result, item))
            result->append(item);
    if (op == ScriptOperator::Add)
        for (const ScriptValue &item : b.items())
            if (!contains(*result, item))
                result->append(item);
    return ScriptValue(std::move(result));
}

ScriptValue ScriptOperators::unary(ScriptOperator op, const ScriptValue &a)
{
    // Null passes through every unary operator unchanged.
    if (a.isNull())
        return a;
    switch (op) {
    case ScriptOperator::Not:
        // Not on an integer is bitwise, so Not 0 gives -1; every other value is negated as a
        // Boolean.
        if (const qint64 *i = a.intPtr())
            return ScriptValue(~*i);
        return ScriptValue(!a.toBool());
    case ScriptOperator::Negate:
        if (a.type() == Type::DateTime)
            return ScriptValue::dateTime(-a.toFloat());
        // A value whose numeric form is an integer negates with wrapping; anything else negates as
        // a float.
        if (const ScriptValue n = numeric(a); const qint64 *i = n.intPtr())
            return ScriptValue(wrapSub(0, *i));
        return ScriptValue(-a.toFloat());
    default:
        // Plus, and any other operator, returns the numeric form of the value.
        return numeric(a);
    }
}

// Returns -1, 0 or 1 for an ordered pair and 2 for an unordered one. Unordered pairs are Null
// against non-Null, an object against a non-object, two different objects, two unequal arrays, and
// a NaN.
int ScriptOperators::compare(const ScriptValue &a, const ScriptValue &b)
{
    const Type ta = a.type(), tb = b.type();
    if (ta == Type::Integer && tb == Type::Integer) {
        const qint64 x = *a.intPtr(), y = *b.intPtr();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ta == Type::Null || tb == Type::Null)
        return ta == tb ? 0 : 2;
    if (ta == Type::Object || tb == Type::Object) {
        if (isObjectLike(ta) && isObjectLike(tb))
            return a.toObject() == b.toObject() ? 0 : 2;
        return 2;
    }
    if (ta == Type::Array || tb == Type::Array)
        return a == b ? 0 : 2;
    if (ta == Type::Text || tb == Type::Text) {
        // Text against a non-Empty value compares numerically when the text parses as a number:
        // '10' against 9 gives 1, whereas as texts the comparison would give -1.
        if (ta != Type::Text || tb != Type::Text) {
            const ScriptValue &other = ta == Type::Text ? b : a;
            const ScriptValue &text = ta == Type::Text ? a : b;
            bool numericText = false;
            QString t = text.toText().trimmed();
            t.toDouble(&numericText);
            if (other.type() != Type::Empty && numericText) {
                const double x = a.toFloat(), y = b.toFloat();
                return x < y ? -1 : x > y ? 1 : 0;
            }
        }
        // Otherwise the two texts are compared with QString::compare, which is case-sensitive.
        const int c = a.toText().compare(b.toText());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const double x = a.toFloat(), y = b.toFloat();
    if (std::isnan(x) || std::isnan(y))
        return 2;
    return x < y ? -1 : x > y ? 1 : 0;
}

bool ScriptOperators::test(ScriptOperator op, const ScriptValue &a, const ScriptValue &b)
{
    const int c = compare(a, b);
    switch (op) {
    case ScriptOperator::Equal: return c == 0;
    // Less and Greater require exactly -1 and 1, so an unordered 2 is neither; NotEqual is the
    // only test that is true for it.
    case ScriptOperator::NotEqual: return c != 0;
    case ScriptOperator::Less: return c == -1;
    case ScriptOperator::Greater: return c == 1;
    case ScriptOperator::LessEqual: return c == -1 || c == 0;
    case ScriptOperator::GreaterEqual: return c == 1 || c == 0;
    default: return false;
    }
}
