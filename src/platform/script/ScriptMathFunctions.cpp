/*
 * Registers the Pascal dialect's number routines in a ScriptRegistry by name, each with two
 * numbers that bound its argument count and a lambda over the argument list. Lambdas index the
 * required arguments directly and test a.size() only for optional ones. Small helpers in the
 * anonymous namespace share the common work: whole-number conversion, bounded random draws,
 * checked logarithms, rounding to a power of ten and picking the larger or smaller value. Invalid
 * math raises ScriptRuntimeError with the class name EInvalidOp.
 */
#include "ScriptMathFunctions.h"

#include "ScriptMessages.h"
#include "ScriptOperators.h"
#include "ScriptRegistry.h"
#include "ScriptRuntimeError.h"

#include <QRandomGenerator>

#include <cmath>
#include <limits>

using Type = ScriptValue::Type;
using Args = QList<ScriptValue>;

namespace {

// The whole number whole() makes of value (Round: ties to even; Trunc), as an integer.
ScriptValue integral(const ScriptValue &value, double (*whole)(double))
{
    // Integers pass unchanged, so Round(2^62+1) stays exact instead of going through a double,
    // which holds only 53 bits.
    if (value.intPtr())
        return value;
    const double x = value.toFloat();
    // 9.2e18 is just under 2^63 (about 9.223e18), so the cast to qint64 stays in range. NaN and
    // infinities are rejected.
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
        throw ScriptRuntimeError(ScriptMessages::tr("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
    return ScriptValue(qint64(whole(x)));
}

// A random number from 0 to span - 1. Qt's bounded() shifts beyond 64 bits for spans above 2^63: those are
// drawn whole and drawn again when beyond the span (half the draws at most).
quint64 randomBelow(quint64 span)
{
    QRandomGenerator &random = *QRandomGenerator::global();
    if (span <= quint64(1) << 63)
        return random.bounded(span);
    quint64 drawn = random.generate64();
    // A span above 2^63 accepts each 64-bit draw with probability span/2^64, which is more than
    // one half.
    while (drawn >= span)
        drawn = random.generate64();
    return drawn;
}

double checkedLog(double x)
{
    // Zero and negative inputs raise instead of giving -inf or NaN.
    if (x <= 0)
        throw ScriptRuntimeError(ScriptMessages::tr("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
    return std::log(x);
}

// x rounded to 10^digits (digits -2: two decimals), ties away from zero or to even.
double roundTo(double x, qint64 digits, bool toEven)
{
    // digits 0 with x 2.5 gives 2 with toEven and 3 without. digits 2 gives scale 0.01, so 1234
    // becomes 12.34, rounds to 12 and returns 1200.
    const double scale = std::pow(10.0, double(-digits));
    const double scaled = x * scale;
    const double whole = toEven ? std::nearbyint(scaled) : std::round(scaled);
    return whole / scale;
}

ScriptValue extreme(const Args &a, bool maximum)
{
    const int c = ScriptOperators::compare(a[0], a[1]);
    // On a tie the first argument wins for both Max and Min.
    return (maximum ? c >= 0 : c <= 0) ? a[0] : a[1];
}

} // namespace

void ScriptMathFunctions::install(ScriptRegistry &registry)
{

    // nearbyint rounds ties to even under the default rounding mode: Round(2.5) is 2 and
    // Round(3.5) is 4. Ceil and Floor likewise return integers.
    registry.addFunction("Round", 1, 1, [](Args &a) { return integral(a[0], std::nearbyint); });
    registry.addFunction("Trunc", 1, 1, [](Args &a) { return integral(a[0], std::trunc); });
    // Unlike Trunc, Int keeps a float result.
    registry.addFunction("Int", 1, 1, [](Args &a) { return ScriptValue(std::trunc(a[0].toFloat())); });
    registry.addFunction("Frac", 1, 1, [](Args &a) {
        const double x = a[0].toFloat();
        return ScriptValue(x - std::trunc(x));
    });
    registry.addFunction("Ceil", 1, 1, [](Args &a) { return integral(a[0], std::ceil); });
    registry.addFunction("Floor", 1, 1, [](Args &a) { return integral(a[0], std::floor); });
    registry.addFunction("Abs", 1, 1, [](Args &a) {
        if (const qint64 *i = a[0].intPtr())
            return ScriptValue(*i < 0 ? qint64(0 - quint64(*i)) : *i);
        return ScriptValue(std::fabs(a[0].toFloat()));
    });
    registry.addFunction("Sign", 1, 1, [](Args &a) {
        const double x = a[0].toFloat();
        return ScriptValue(qint64(x > 0 ? 1 : x < 0 ? -1 : 0));
    });
    registry.addFunction("Sqr", 1, 1, [](Args &a) {
        if (const qint64 *i = a[0].intPtr())
            return ScriptValue(qint64(quint64(*i) * quint64(*i)));
        const double x = a[0].toFloat();
        return ScriptValue(x * x);
    });
    registry.addFunction("Sqrt", 1, 1, [](Args &a) {
        const double x = a[0].toFloat();
        if (x < 0)
            throw ScriptRuntimeError(ScriptMessages::tr("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
        return ScriptValue(std::sqrt(x));
    });
    registry.addFunction("Power", 2, 2, [](Args &a) { return ScriptValue(std::pow(a[0].toFloat(), a[1].toFloat())); });
    // The exponent is truncated to an integer first: IntPower(2, 3.7) is 8.
    registry.addFunction("IntPower", 2, 2, [](Args &a) { return ScriptValue(std::pow(a[0].toFloat(), double(a[1].toInt()))); });
    registry.addFunction("Exp", 1, 1, [](Args &a) { return ScriptValue(std::exp(a[0].toFloat())); });
    registry.addFunction("Ln", 1, 1, [](Args &a) { return ScriptValue(checkedLog(a[0].toFloat())); });
    registry.addFunction("Log10", 1, 1, [](Args &a) { return ScriptValue(checkedLog(a[0].toFloat()) / std::log(10.0)); });
    registry.addFunction("Log2", 1, 1, [](Args &a) { return ScriptValue(checkedLog(a[0].toFloat()) / std::log(2.0)); });
    // a[0] is the base and a[1] the value: LogN(2, 8) is 3.
    registry.addFunction("LogN", 2, 2, [](Args &a) { return ScriptValue(checkedLog(a[1].toFloat()) / checkedLog(a[0].toFloat())); });
    registry.addFunction("Sin", 1, 1, [](Args &a) { return ScriptValue(std::sin(a[0].toFloat())); });
    registry.addFunction("Cos", 1, 1, [](Args &a) { return ScriptValue(std::cos(a[0].toFloat())); });
    registry.addFunction("Tan", 1, 1, [](Args &a) { return ScriptValue(std::tan(a[0].toFloat())); });
    registry.addFunction("ArcTan", 1, 1, [](Args &a) { return ScriptValue(std::atan(a[0].toFloat())); });
    registry.addFunction("ArcTan2", 2, 2, [](Args &a) { return ScriptValue(std::atan2(a[0].toFloat(), a[1].toFloat())); });
    registry.addFunction("Pi", 0, 0, [](Args &) { return ScriptValue(M_PI); });
    registry.addFunction("Max", 2, 2, [](Args &a) { return extreme(a, true); });
    registry.addFunction("Min", 2, 2, [](Args &a) { return extreme(a, false); });
    // Works on negatives too: -3 & 1 is 1, so Odd(-3) is true.
    registry.addFunction("Odd", 1, 1, [](Args &a) { return ScriptValue((a[0].toInt() & 1) != 0); });
    registry.addFunction("Succ", 1, 1, [](Args &a) {
        // A one-character text steps its UTF-16 code: Succ('a') is 'b'.
        if (const QString *text = a[0].textPtr(); text && text->size() == 1)
            return ScriptValue(QString(QChar(char16_t(text->at(0).unicode() + 1))));
        const qint64 value = a[0].toInt();
        if (value == std::numeric_limits<qint64>::max())
            ScriptValue::beyondIntegers(QStringLiteral("9223372036854775808"));
        return ScriptValue(value + 1);
    });
    registry.addFunction("Pred", 1, 1, [](Args &a) {
        if (const QString *text = a[0].textPtr(); text && text->size() == 1)
            return ScriptValue(QString(QChar(char16_t(text->at(0).unicode() - 1))));
        const qint64 value = a[0].toInt();
        if (value == std::numeric_limits<qint64>::min())
            ScriptValue::beyondIntegers(QStringLiteral("-9223372036854775809"));
        return ScriptValue(value - 1);
    });
    registry.addFunction("RoundTo", 2, 2, [](Args &a) { return ScriptValue(roundTo(a[0].toFloat(), a[1].toInt(), true)); });
    // SimpleRoundTo rounds ties away from zero to two decimals by default. RoundTo rounds ties to
    // even.
    registry.addFunction("SimpleRoundTo", 1, 2, [](Args &a) { return ScriptValue(roundTo(a[0].toFloat(), a.size() > 1 ? a[1].toInt() : -2, false)); });
    registry.addFunction("SameValue", 2, 3, [](Args &a) {
        const double x = a[0].toFloat(), y = a[1].toFloat();
        // An explicit epsilon is used only when positive. Otherwise it is 1e-12 of the larger
        // magnitude, so SameValue(0, 0) compares with epsilon 0 and is true.
        const double epsilon = a.size() > 2 && a[2].toFloat() > 0 ? a[2].toFloat() : std::max(std::fabs(x), std::fabs(y)) * 1e-12;
        return ScriptValue(std::fabs(x - y) <= epsilon);
    });
    registry.addFunction("IsZero", 1, 2, [](Args &a) { return ScriptValue(std::fabs(a[0].toFloat()) <= (a.size() > 1 ? a[1].toFloat() : 1e-12)); });
    registry.addFunction("InRange", 3, 3, [](Args &a) {
        return ScriptValue(ScriptOperators::compare(a[0], a[1]) >= 0 && ScriptOperators::compare(a[0], a[2]) <= 0);
    });
    registry.addFunction("EnsureRange", 3, 3, [](Args &a) {
        // Returns one of the argument values itself, ordered by ScriptOperators::compare.
        if (ScriptOperators::compare(a[0], a[1]) < 0)
            return a[1];
        if (ScriptOperators::compare(a[0], a[2]) > 0)
            return a[2];
        return a[0];
    });
    registry.addFunction("Random", 0, 1, [](Args &a) {
        // With no argument the result is a float in [0, 1). A range of zero or less gives 0.
        if (a.isEmpty())
            return ScriptValue(QRandomGenerator::global()->generateDouble());
        const qint64 range = a[0].toInt();
        return ScriptValue(range > 0 ? qint64(QRandomGenerator::global()->bounded(quint64(range))) : qint64(0));
    });
    registry.addFunction("RandomRange", 2, 2, [](Args &a) {
        // The arguments may come in either order. For -5 and 5 the span is 10 and results run from
        // -5 to 4: high itself is never drawn.
        const qint64 low = std::min(a[0].toInt(), a[1].toInt()), high = std::max(a[0].toInt(), a[1].toInt());
        // In unsigned arithmetic: the span of the whole 64-bit range fits, and so does low plus a part of it.
        const quint64 span = quint64(high) - quint64(low);
        return ScriptValue(high > low ? qint64(quint64(low) + randomBelow(span)) : low);
    });
    // Accepts an optional argument and does nothing. The global generator is not reseeded.
    registry.addFunction("Randomize", 0, 1, [](Args &) { return ScriptValue(); });
}
