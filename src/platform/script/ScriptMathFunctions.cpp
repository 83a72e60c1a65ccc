#include "ScriptMathFunctions.h"

#include "ScriptOperators.h"
#include "ScriptRegistry.h"
#include "ScriptRuntimeError.h"

#include <QRandomGenerator>

#include <cmath>

using Type = ScriptValue::Type;
using Args = QList<ScriptValue>;

namespace {

// Round to the nearest integer, ties to even (the dialects' Round).
ScriptValue rounded(const ScriptValue &value)
{
    if (value.intPtr())
        return value;
    const double x = value.toFloat();
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
        throw ScriptRuntimeError(QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
    return ScriptValue(qint64(std::nearbyint(x)));
}

ScriptValue truncated(const ScriptValue &value)
{
    if (value.intPtr())
        return value;
    const double x = value.toFloat();
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
        throw ScriptRuntimeError(QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
    return ScriptValue(qint64(std::trunc(x)));
}

double checkedLog(double x)
{
    if (x <= 0)
        throw ScriptRuntimeError(QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
    return std::log(x);
}

// x rounded to 10^digits (digits -2: two decimals), ties away from zero or to even.
double roundTo(double x, qint64 digits, bool toEven)
{
    const double scale = std::pow(10.0, double(-digits));
    const double scaled = x * scale;
    const double whole = toEven ? std::nearbyint(scaled) : std::round(scaled);
    return whole / scale;
}

ScriptValue extreme(const Args &a, bool maximum)
{
    const int c = ScriptOperators::compare(a[0], a[1]);
    return (maximum ? c >= 0 : c <= 0) ? a[0] : a[1];
}

} // namespace

void ScriptMathFunctions::install(ScriptRegistry &registry)
{
    auto add = [&](const char *name, int minArgs, int maxArgs, ScriptHostFunction::Body body, quint32 byRef = 0) {
        registry.addFunction({QString::fromLatin1(name), minArgs, maxArgs, Type::Empty, byRef, std::move(body)});
    };

    add("Round", 1, 1, [](Args &a) { return rounded(a[0]); });
    add("Trunc", 1, 1, [](Args &a) { return truncated(a[0]); });
    add("Int", 1, 1, [](Args &a) { return ScriptValue(std::trunc(a[0].toFloat())); });
    add("Frac", 1, 1, [](Args &a) {
        const double x = a[0].toFloat();
        return ScriptValue(x - std::trunc(x));
    });
    add("Ceil", 1, 1, [](Args &a) { return truncated(ScriptValue(std::ceil(a[0].toFloat()))); });
    add("Floor", 1, 1, [](Args &a) { return truncated(ScriptValue(std::floor(a[0].toFloat()))); });
    add("Abs", 1, 1, [](Args &a) {
        if (const qint64 *i = a[0].intPtr())
            return ScriptValue(*i < 0 ? qint64(0 - quint64(*i)) : *i);
        return ScriptValue(std::fabs(a[0].toFloat()));
    });
    add("Sign", 1, 1, [](Args &a) {
        const double x = a[0].toFloat();
        return ScriptValue(qint64(x > 0 ? 1 : x < 0 ? -1 : 0));
    });
    add("Sqr", 1, 1, [](Args &a) {
        if (const qint64 *i = a[0].intPtr())
            return ScriptValue(qint64(quint64(*i) * quint64(*i)));
        const double x = a[0].toFloat();
        return ScriptValue(x * x);
    });
    add("Sqrt", 1, 1, [](Args &a) {
        const double x = a[0].toFloat();
        if (x < 0)
            throw ScriptRuntimeError(QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
        return ScriptValue(std::sqrt(x));
    });
    add("Power", 2, 2, [](Args &a) { return ScriptValue(std::pow(a[0].toFloat(), a[1].toFloat())); });
    add("IntPower", 2, 2, [](Args &a) { return ScriptValue(std::pow(a[0].toFloat(), double(a[1].toInt()))); });
    add("Exp", 1, 1, [](Args &a) { return ScriptValue(std::exp(a[0].toFloat())); });
    add("Ln", 1, 1, [](Args &a) { return ScriptValue(checkedLog(a[0].toFloat())); });
    add("Log10", 1, 1, [](Args &a) { return ScriptValue(checkedLog(a[0].toFloat()) / std::log(10.0)); });
    add("Log2", 1, 1, [](Args &a) { return ScriptValue(checkedLog(a[0].toFloat()) / std::log(2.0)); });
    add("LogN", 2, 2, [](Args &a) { return ScriptValue(checkedLog(a[1].toFloat()) / checkedLog(a[0].toFloat())); });
    add("Sin", 1, 1, [](Args &a) { return ScriptValue(std::sin(a[0].toFloat())); });
    add("Cos", 1, 1, [](Args &a) { return ScriptValue(std::cos(a[0].toFloat())); });
    add("Tan", 1, 1, [](Args &a) { return ScriptValue(std::tan(a[0].toFloat())); });
    add("ArcTan", 1, 1, [](Args &a) { return ScriptValue(std::atan(a[0].toFloat())); });
    add("ArcTan2", 2, 2, [](Args &a) { return ScriptValue(std::atan2(a[0].toFloat(), a[1].toFloat())); });
    add("Pi", 0, 0, [](Args &) { return ScriptValue(M_PI); });
    add("Max", 2, 2, [](Args &a) { return extreme(a, true); });
    add("Min", 2, 2, [](Args &a) { return extreme(a, false); });
    add("Odd", 1, 1, [](Args &a) { return ScriptValue((a[0].toInt() & 1) != 0); });
    add("Succ", 1, 1, [](Args &a) {
        if (const QString *text = a[0].textPtr(); text && text->size() == 1)
            return ScriptValue(QString(QChar(char16_t(text->at(0).unicode() + 1))));
        return ScriptValue(a[0].toInt() + 1);
    });
    add("Pred", 1, 1, [](Args &a) {
        if (const QString *text = a[0].textPtr(); text && text->size() == 1)
            return ScriptValue(QString(QChar(char16_t(text->at(0).unicode() - 1))));
        return ScriptValue(a[0].toInt() - 1);
    });
    add("RoundTo", 2, 2, [](Args &a) { return ScriptValue(roundTo(a[0].toFloat(), a[1].toInt(), true)); });
    add("SimpleRoundTo", 1, 2, [](Args &a) { return ScriptValue(roundTo(a[0].toFloat(), a.size() > 1 ? a[1].toInt() : -2, false)); });
    add("SameValue", 2, 3, [](Args &a) {
        const double x = a[0].toFloat(), y = a[1].toFloat();
        const double epsilon = a.size() > 2 && a[2].toFloat() > 0 ? a[2].toFloat() : std::max(std::fabs(x), std::fabs(y)) * 1e-12;
        return ScriptValue(std::fabs(x - y) <= epsilon);
    });
    add("IsZero", 1, 2, [](Args &a) { return ScriptValue(std::fabs(a[0].toFloat()) <= (a.size() > 1 ? a[1].toFloat() : 1e-12)); });
    add("InRange", 3, 3, [](Args &a) {
        return ScriptValue(ScriptOperators::compare(a[0], a[1]) >= 0 && ScriptOperators::compare(a[0], a[2]) <= 0);
    });
    add("EnsureRange", 3, 3, [](Args &a) {
        if (ScriptOperators::compare(a[0], a[1]) < 0)
            return a[1];
        if (ScriptOperators::compare(a[0], a[2]) > 0)
            return a[2];
        return a[0];
    });
    add("Random", 0, 1, [](Args &a) {
        if (a.isEmpty())
            return ScriptValue(QRandomGenerator::global()->generateDouble());
        const qint64 range = a[0].toInt();
        return ScriptValue(range > 0 ? qint64(QRandomGenerator::global()->bounded(quint64(range))) : qint64(0));
    });
    add("RandomRange", 2, 2, [](Args &a) {
        const qint64 low = std::min(a[0].toInt(), a[1].toInt()), high = std::max(a[0].toInt(), a[1].toInt());
        return ScriptValue(high > low ? low + qint64(QRandomGenerator::global()->bounded(quint64(high - low))) : low);
    });
    add("Randomize", 0, 1, [](Args &) { return ScriptValue(); });
}
