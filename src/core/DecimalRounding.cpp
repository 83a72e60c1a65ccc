#include "DecimalRounding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>

// The tolerance only outweighs the rounding error of the scaling with at least a 64-bit mantissa.
static_assert(std::numeric_limits<long double>::digits >= 64);
static_assert(std::bit_cast<std::uint64_t>(DecimalRoundDoubleTolerance) == 0x3CC3C0000001E5EDull);

namespace {

// 10^|digits|, capped at the largest power of ten that long double holds.
long double decimalScale(int digits)
{
    const long long count = std::min<long long>(std::llabs(digits), std::numeric_limits<long double>::max_exponent10);
    long double scale = 1;
    for (long long i = 0; i < count; ++i)
        scale *= 10;
    return scale;
}

// Nearest whole number, exact ties to the even one (the default floating-point rounding).
long double roundHalfEven(long double y)
{
    return std::nearbyint(y);
}

bool isEven(long double whole)
{
    return std::fmod(whole, 2.0L) == 0;
}

} // namespace

bool IsNanOrInfinite(long double Value)
{
    return !std::isfinite(Value);
}

long double DecimalRound(long double Value, int Digits, double MaxRelErr, DecimalRoundingMode Mode)
{
    if (IsNanOrInfinite(Value) || Mode == RoundNone)
        return Value;
    if (MaxRelErr <= 0)
        throw std::invalid_argument("MaxRelErr param in call to DecimalRound() must be greater than zero.");

    const long double scale = decimalScale(Digits);
    const bool scaleUp = Digits >= 0;
    const long double tolerance = std::fabs(Value * MaxRelErr);
    const long double x = scaleUp ? Value * scale : Value / scale;
    const long double e = scaleUp ? tolerance * scale : tolerance / scale;
    const long double magnitude = std::fabs(x);

    long double r = 0;
    switch (Mode) {
    case RoundNone:
        return Value;
    case RoundHalfEven: {
        const long double below = roundHalfEven(x - e);
        r = isEven(below) ? below : roundHalfEven(x + e);
        break;
    }
    case RoundHalfTowardPositive: r = roundHalfEven(x + e); break;
    case RoundHalfTowardNegative: r = roundHalfEven(x - e); break;
    case RoundHalfTowardZero: r = roundHalfEven(magnitude - e); break;
    case RoundHalfAwayFromZero: r = roundHalfEven(magnitude + e); break;
    case RoundFloor: r = roundHalfEven(x + e - 0.5L); break;
    case RoundCeiling: r = roundHalfEven(x - e + 0.5L); break;
    case RoundTowardZero: r = roundHalfEven(magnitude + e - 0.5L); break;
    case RoundAwayFromZero: r = roundHalfEven(magnitude - e + 0.5L); break;
    }

    // The integer step covers the signed 64-bit range; beyond it the scaled value is already whole.
    constexpr long double int64Limit = 0x1p63L;
    if (!(std::fabs(r) < int64Limit))
        return Value;

    long double result = scaleUp ? r / scale : r * scale;
    const bool onMagnitude = Mode == RoundHalfTowardZero || Mode == RoundHalfAwayFromZero
                             || Mode == RoundTowardZero || Mode == RoundAwayFromZero;
    if (onMagnitude && Value < 0)
        result = -result;
    return result;
}

long double DecimalRoundDouble(double Value, int Digits, DecimalRoundingMode Mode)
{
    return DecimalRound(Value, Digits, DecimalRoundDoubleTolerance, Mode);
}
