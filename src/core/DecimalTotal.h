#pragma once

// Adds floating-point amounts as the decimal numbers they stand for: each amount counts at Digits decimal
// digits, rounded half away from zero with the project's rounding, and the sum is kept in whole units of
// that digit, so a long list of entries adds up to the exact cent and entries that cancel give exactly 0.
class DecimalTotal {
public:
    explicit DecimalTotal(int Digits = 6);

    // Not-a-number and infinities count as nothing.
    void Add(double Value);
    // True while no amount has been added.
    bool IsEmpty() const { return !m_any; }
    // -1, 0 or 1.
    int Sign() const;
    // The nearest double to the exact sum.
    double Value() const;

private:
    int m_digits;
    __int128 m_units = 0;
    bool m_any = false;
};
