#pragma once

#include <QtGlobal>

// Adds floating-point amounts as the decimal numbers they stand for: each amount counts at Digits decimal
// digits, rounded half away from zero with the project's rounding, and the sum is kept in whole units of
// that digit, so a long list of entries adds up to the exact cent and entries that cancel give exactly 0.
class DecimalTotal {
public:
    explicit DecimalTotal(int Digits = 6);

    // Not-a-number and infinities count as nothing.
    void Add(double Value);
    // Takes back an amount added before: the total is then exactly as if it had never been added.
    void Remove(double Value);
    // True while no amount counts.
    bool IsEmpty() const { return m_count == 0; }
    // -1, 0 or 1.
    int Sign() const;
    // The nearest double to the exact sum.
    double Value() const;

private:
    // Whole units of the amount at m_digits decimal digits.
    __int128 units(double Value) const;

    int m_digits;
    __int128 m_units = 0;
    qint64 m_count = 0;
};
