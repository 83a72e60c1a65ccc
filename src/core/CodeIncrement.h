#pragma once

#include <QString>

// Incrementing of text keys: all decimal digits of a key form one number, other characters stay.
class CodeIncrement {
public:
    // A code incremented by one. A code whose digits grow by a place (A99) gets the extra digit at
    // its first digit position (A100). Empty or digit-free codes give the empty text.
    static QString IncrementCode(const QString &code);
    // A digit string incremented by one, left-padded with "0" to width; never cut.
    static QString IncrementPaddedNumber(const QString &digits, int width);
};
