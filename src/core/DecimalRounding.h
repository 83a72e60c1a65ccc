#pragma once

// Rounds binary floating-point values to decimal digits as if they held the decimal number they were meant to
// hold: every decision is widened by a small relative tolerance, so that 1.005 (stored just below) counts as
// the tie 1.005. Intermediates are 80-bit extended (long double).

enum DecimalRoundingMode {
    RoundNone,                // value unchanged
    RoundHalfEven,            // nearest; ties to the even neighbour
    RoundHalfTowardPositive,  // nearest; ties toward plus infinity
    RoundHalfTowardNegative,  // nearest; ties toward minus infinity
    RoundHalfTowardZero,      // nearest; ties toward zero
    RoundHalfAwayFromZero,    // nearest; ties away from zero
    RoundFloor,               // toward minus infinity
    RoundCeiling,             // toward plus infinity
    RoundTowardZero,          // truncation
    RoundAwayFromZero         // away from zero
};

// Relative tolerance of DecimalRoundDouble: about 2.47 times the spacing of doubles at 1.0.
inline constexpr double DecimalRoundDoubleTolerance = 5.481726184209375e-16;

// Rounds Value to Digits decimal digits after the point (a negative count rounds to tens, hundreds, ...).
// MaxRelErr is the relative tolerance; throws std::invalid_argument when it is not greater than zero.
// Not-a-number, infinities and RoundNone give Value unchanged, before MaxRelErr is checked. Value also comes
// back unchanged when the scaled result falls outside the signed 64-bit range (it is whole there already) or
// is not a number (a not-a-number MaxRelErr).
long double DecimalRound(long double Value, int Digits, double MaxRelErr, DecimalRoundingMode Mode);

// DecimalRound with the tolerance DecimalRoundDoubleTolerance.
long double DecimalRoundDouble(double Value, int Digits, DecimalRoundingMode Mode);

// True for not-a-number and for both infinities.
bool IsNanOrInfinite(long double Value);
