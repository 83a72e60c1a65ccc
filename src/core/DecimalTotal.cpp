/*
 * Each amount is rounded to m_digits decimals and kept as an exact 128-bit count of units, so Add
 * and Remove undo each other exactly. Value divides back. With 6 digits, 0.1 adds 100000 units.
 */
#include "DecimalTotal.h"

#include "DecimalRounding.h"

#include <cmath>

namespace {
long double scale(int digits)
{
    long double factor = 1;
    for (int i = 0; i < digits; ++i)
        factor *= 10;
    return factor;
}
}

DecimalTotal::DecimalTotal(int Digits) : m_digits(Digits) {}

__int128 DecimalTotal::units(double Value) const
{
    const long double rounded = DecimalRoundDouble(Value, m_digits, RoundHalfAwayFromZero);
    // Rounding again after scaling removes the binary error left by the division. Example: 1.005
    // at 2 digits gives 1.01, then 101 units.
    return static_cast<__int128>(std::roundl(rounded * scale(m_digits)));
}

void DecimalTotal::Add(double Value)
{
    if (IsNanOrInfinite(Value))
        return;
    m_units += units(Value);
    ++m_count;
}

void DecimalTotal::Remove(double Value)
{
    if (IsNanOrInfinite(Value))
        return;
    m_units -= units(Value);
    --m_count;
}

int DecimalTotal::Sign() const
{
    return m_units > 0 ? 1 : (m_units < 0 ? -1 : 0);
}

double DecimalTotal::Value() const
{
    return static_cast<double>(static_cast<long double>(m_units) / scale(m_digits));
}
