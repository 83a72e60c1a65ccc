#pragma once

#include <QLocale>
#include <QString>

// Float format patterns in the Delphi form: up to three sections "positive;negative;zero". In a section
// "0" is a digit always shown, "#" a digit shown only when significant, "," anywhere asks for thousands
// separators and the first "." places the decimal separator (shown only when decimals follow); text in
// double or single quotes and every other character is literal. Values are rounded half away from zero
// to the decimals of the positive section. An empty negative section formats negatives with the positive
// one and a leading minus; an empty zero section uses the positive one. Separators are the locale's.
class FloatFormat {
public:
    static QString format(const QString &pattern, double value, const QLocale &locale = QLocale());
    // Formatted text reduced to what the locale reads as a number: digits, decimal separator and minus.
    static QString unformat(const QString &text, const QLocale &locale = QLocale());
};
