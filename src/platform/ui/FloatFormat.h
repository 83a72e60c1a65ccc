#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// Float format patterns in the Delphi form: up to three sections "positive;negative;zero". In a section
// "0" is a digit always shown, "#" a digit shown only when significant, "," anywhere asks for thousands
// separators and the first "." places the decimal separator (shown only when decimals follow); text in
// double or single quotes and every other character is literal. Values are rounded half away from zero
// to the decimals of the positive section. An empty negative section formats negatives with the positive
// one and a leading minus; an empty zero section uses the positive one. Separators are the locale's.
class FloatFormat {
public:
    static QString format(const QString &pattern, double value, const QLocale &locale = QLocale());
    // The number a text shows under the pattern, written plainly as the locale reads it (leading minus,
    // digits, decimal separator): the pattern's literal text may stand before or after it, and thousands
    // separators only between groups of three digits. An empty text when nothing but the pattern's text is
    // there; none when the text is no such number.
    static std::optional<QString> unformat(const QString &text, const QString &pattern,
                                           const QLocale &locale = QLocale());
};
