/*
 * Formats a double under a sectioned pattern and reads such text back. A pattern is split at
 * unquoted ";" (splitSections), each section becomes digit, point and literal tokens with its
 * placeholder counts (parseSection), and the parsed result is cached per thread (parsedPattern).
 * format rounds the value into strings of decimal digits (decimalDigits), chooses the positive,
 * negative or zero section, and lays the digits over that section's tokens (formatSection).
 * unformat strips the positive section's literals from a text and checks what remains against the
 * locale's separators.
 */
#include "FloatFormat.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {
// One element of a section; placeholder matters only for digit tokens and text only for literals.
struct Token {
    enum Kind { IntDigit, DecDigit, Point, Literal } kind;
    QChar placeholder;   // '0' or '#' for digits
    QString text;        // for literals
};

struct Section {
    QList<Token> tokens;
    // Set by any unquoted "," in the section, wherever it stands; the comma itself adds no token.
    bool grouping = false;
    int intPlaceholders = 0;
    int minIntDigits = 0;   // placeholders from the first '0' of the integer part on
    int decPlaceholders = 0;
    int minDecDigits = 0;   // up to the last '0' of the decimal part
};

QStringList splitSections(const QString &pattern)
{
    // Starts with one empty section, so a pattern without ";" gives one section and "a;" gives
    // two, the second empty.
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            // Quote characters stay in the section text, so parseSection still sees the quoted
            // literal.
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        sections.last().append(c);
    }
    return sections;
}

Section parseSection(const QString &text)
{
    Section section;
    bool afterPoint = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            const int end = text.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the section as literal; i lands on the closing
            // quote and the loop steps past it.
            const int stop = end < 0 ? int(text.size()) : end;
            section.tokens.append({Token::Literal, QChar(), text.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++section.decPlaceholders;
                // Only the last '0' counts: ".#0#" keeps at least two decimals.
                if (c == u'0')
                    section.minDecDigits = section.decPlaceholders;
                section.tokens.append({Token::DecDigit, c, QString()});
            } else {
                ++section.intPlaceholders;
                // minIntDigits counts from the first '0' on: "#0#" → 2, "##0" → 1, "0##" → 3.
                if (c == u'0' && section.minIntDigits == 0)
                    section.minIntDigits = 1;
                else if (section.minIntDigits > 0)
                    ++section.minIntDigits;
                section.tokens.append({Token::IntDigit, c, QString()});
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            section.tokens.append({Token::Point, QChar(), QString()});
        } else if (c == u',') {
            section.grouping = true;
        } else {
            section.tokens.append({Token::Literal, QChar(), QString(c)});
        }
    }
    return section;
}

// The digits of |value| rounded half away from zero to `decimals` places, from its 15 significant digits;
// the integer digits come without leading zeros.
void decimalDigits(double value, int decimals, std::string *intDigits, std::string *fracDigits)
{
    char scientific[40];   // d.dddddddddddddde±XX
    // Fourteen digits after the point give 15 significant digits, e.g. 1234.5 →
    // "1.23450000000000e+03".
    const auto written = std::to_chars(scientific, scientific + sizeof scientific - 1, std::fabs(value),
                                       std::chars_format::scientific, 14);
    *written.ptr = '\0';
    const char *e = std::strchr(scientific, 'e');
    std::string mantissa(1, scientific[0]);
    mantissa.append(scientific + 2, size_t(e - (scientific + 2)));
    // pointAt is where the decimal point falls in the mantissa: exponent 3 gives 4, so
    // "123450000000000" splits into "1234" and "50000000000".
    const int pointAt = std::atoi(e + 1) + 1;
    std::string digits;
    std::string frac;
    // Below 1 the fraction gets leading zeros: 0.05 has exponent −2, pointAt −1, so frac is "0"
    // followed by the mantissa.
    if (pointAt <= 0) {
        frac.assign(size_t(-pointAt), '0');
        frac += mantissa;
    } else if (pointAt >= int(mantissa.size())) {
        digits = mantissa;
        digits.append(size_t(pointAt) - mantissa.size(), '0');
    } else {
        digits = mantissa.substr(0, size_t(pointAt));
        frac = mantissa.substr(size_t(pointAt));
    }
    // digits now holds the integer digits followed by exactly `decimals` fraction digits, so a
    // rounding carry can cross the point.
    digits += frac.substr(0, size_t(decimals));
    if (int(frac.size()) < decimals)
        digits.append(size_t(decimals) - frac.size(), '0');
    // Only the first dropped digit decides: 2.345 to 2 places gives "234" with '5' dropped, so
    // "235". A carry through nines grows the number: 9.99 to 0 places turns "9" into "10".
    if (int(frac.size()) > decimals && frac[size_t(decimals)] >= '5') {
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits[size_t(i)] == '9'; --i)
            digits[size_t(i)] = '0';
        if (i >= 0)
            ++digits[size_t(i)];
        else
            digits.insert(digits.begin(), '1');
    }
    *intDigits = digits.substr(0, digits.size() - size_t(decimals));
    *fracDigits = digits.substr(digits.size() - size_t(decimals));
    // A value under 1 ends with empty integer digits: 0.25 to one place gives "" and "3".
    const size_t firstDigit = intDigits->find_first_not_of('0');
    intDigits->erase(0, firstDigit == std::string::npos ? intDigits->size() : firstDigit);
}

struct Separators {
    QString group;
    QString point;
    QString minus;
};

// A section over the digits of a value rounded to its decimals (decimalDigits).
QString formatSection(const Section &section, std::string whole, std::string frac, bool negative,
                      const Separators &separators)
{
    // Trailing zeros beyond minDecDigits drop: ".0#" over "50" shows ".5", so "#" decimals never
    // end in a zero.
    while (int(frac.size()) > section.minDecDigits && !frac.empty() && frac.back() == '0')
        frac.pop_back();
    // Padding to minIntDigits makes "0.00" show 0.5 as "0.50" rather than ".50".
    if (int(whole.size()) < section.minIntDigits)
        whole.insert(0, size_t(section.minIntDigits) - whole.size(), '0');

    QString out;
    out.reserve(int(whole.size() + frac.size()) + 8);
    bool signPending = negative;
    // The minus goes before the first integer digit or decimal separator written, after any
    // leading literals.
    const auto sign = [&] {
        if (signPending)
            out += separators.minus;
        signPending = false;
    };
    int intPlaceholder = 0;
    int decPlaceholder = 0;
    for (const Token &token : section.tokens) {
        switch (token.kind) {
        case Token::IntDigit: {
            // The last placeholders take one digit each from the right; the first takes all the rest.
            const int fromRight = section.intPlaceholders - 1 - intPlaceholder;
            // With "#,##0" (four placeholders) and "1234567", the first placeholder writes "1234"
            // and the rest "5", "6", "7"; separators follow each digit with a multiple of three
            // digits to its right, giving "1,234,567". Placeholders with no digit left write
            // nothing.
            const int end = int(whole.size()) - fromRight;
            const int begin = intPlaceholder == 0 ? 0 : end - 1;
            ++intPlaceholder;
            for (int i = qMax(0, begin); i < end; ++i) {
                sign();
                out += QLatin1Char(whole[size_t(i)]);
                const int remaining = int(whole.size()) - 1 - i;
                if (section.grouping && remaining > 0 && remaining % 3 == 0)
                    out += separators.group;
            }
            break;
        }
        case Token::Point:
            if (!frac.empty()) {
                sign();
                out += separators.point;
            }
            break;
        case Token::DecDigit:
            // Placeholders past the trimmed fraction write nothing.
            if (decPlaceholder < int(frac.size()))
                out += QLatin1Char(frac[size_t(decPlaceholder)]);
            ++decPlaceholder;
            break;
        case Token::Literal:
            out += token.text;
            break;
        }
    }
    return out;
}

// negative and zero are set only when their section text in the pattern is non-empty.
struct Pattern {
    Section positive;
    std::optional<Section> negative;
    std::optional<Section> zero;
};

// Patterns are parsed once; a program uses only a handful.
std::shared_ptr<const Pattern> parsedPattern(const QString &text)
{
    // A per-thread cache needs no lock; once it reaches 64 patterns it is emptied whole before the
    // new one goes in.
    thread_local QHash<QString, std::shared_ptr<const Pattern>> cache;
    if (const auto found = cache.constFind(text); found != cache.constEnd())
        return *found;
    const QStringList sections = splitSections(text);
    auto pattern = std::make_shared<Pattern>();
    pattern->positive = parseSection(sections.at(0));
    // value() gives an empty string for a missing section, so "0.00" and "0.00;;" both leave
    // negative and zero unset.
    if (!sections.value(1).isEmpty())
        pattern->negative = parseSection(sections.at(1));
    if (!sections.value(2).isEmpty())
        pattern->zero = parseSection(sections.at(2));
    if (cache.size() >= 64)
        cache.clear();
    cache.insert(text, pattern);
    return pattern;
}
}

QString FloatFormat::format(const QString &pattern, double value, const QLocale &locale)
{
    // Without a pattern, or for NaN and infinities, the value is written with up to 15 significant
    // digits and no group separators.
    if (pattern.isEmpty() || !std::isfinite(value)) {
        QLocale plain(locale);
        plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
        return plain.toString(value, 'g', 15);
    }
    const std::shared_ptr<const Pattern> parsed = parsedPattern(pattern);
    // The separators of the last locale asked for; asking a locale for them is dear.
    thread_local QLocale separatorsLocale;
    thread_local Separators separators{separatorsLocale.groupSeparator(), separatorsLocale.decimalPoint(),
                                       separatorsLocale.negativeSign()};
    if (locale != separatorsLocale) {
        separatorsLocale = locale;
        separators = Separators{locale.groupSeparator(), locale.decimalPoint(), locale.negativeSign()};
    }
    std::string whole, frac;
    // Rounding first to the positive section's decimals also decides whether the value shows as
    // zero: 0.004 under "0.00" rounds to zero.
    decimalDigits(value, parsed->positive.decPlaceholders, &whole, &frac);
    if (whole.empty() && frac.find_first_not_of('0') == std::string::npos) {
        // Rounded to zero: the digits are those of 0.0.
        if (!parsed->zero)
            return formatSection(parsed->positive, std::move(whole), std::move(frac), false, separators);
        decimalDigits(0.0, parsed->zero->decPlaceholders, &whole, &frac);
        return formatSection(*parsed->zero, std::move(whole), std::move(frac), false, separators);
    }
    if (value < 0 && parsed->negative) {
        // The negative section rounds again to its own decimals and gets no minus; any sign must
        // be literal text in that section.
        decimalDigits(value, parsed->negative->decPlaceholders, &whole, &frac);
        return formatSection(*parsed->negative, std::move(whole), std::move(frac), false, separators);
    }
    // The negative flag here makes formatSection put the locale's minus before the first digit
    // written.
    return formatSection(parsed->positive, std::move(whole), std::move(frac), value < 0, separators);
}

std::optional<QString> FloatFormat::unformat(const QString &text, const QString &pattern, const QLocale &locale)
{
    QString rest = text.trimmed();
    // The positive section's literal text, one run per stretch between digits (the "€" of " €").
    QString run;
    // Each run of literal text is removed from whichever end of the text carries it, the end tried
    // first; a run found at neither end is left.
    const auto strip = [&rest, &run] {
        const QString literal = run.trimmed();
        run.clear();
        if (literal.isEmpty())
            return;
        if (rest.endsWith(literal))
            rest = rest.chopped(literal.size()).trimmed();
        else if (rest.startsWith(literal))
            rest = rest.mid(literal.size()).trimmed();
    };
    // Only the positive section's literals are stripped; those of the negative or zero sections
    // stay in the text.
    for (const Token &token : parseSection(splitSections(pattern).constFirst()).tokens) {
        if (token.kind == Token::Literal)
            run += token.text;
        else
            strip();
    }
    strip();
    // A text holding only the pattern's literals, or only spaces, reads as an empty number rather
    // than none.
    if (rest.isEmpty())
        return QString();
    const QString minus = locale.negativeSign();
    // Both the locale's minus sign and an ASCII "-" are accepted.
    const bool negative = rest.startsWith(minus) || rest.startsWith(u'-');
    if (negative)
        rest.remove(0, rest.startsWith(minus) ? minus.size() : 1);
    // With groups, the integer part must be one to three digits then whole groups of three: where
    // "." groups and "," is the decimal separator, "1.234.567" passes and "1.23" fails.
    const QRegularExpression number(QStringLiteral("^([0-9]{1,3}(?:%1[0-9]{3})+|[0-9]*)(?:%2([0-9]*))?$")
                                        .arg(QRegularExpression::escape(locale.groupSeparator()),
                                             QRegularExpression::escape(locale.decimalPoint())));
    const QRegularExpressionMatch match = number.match(rest);
    // A lone decimal separator, with no digits on either side, is no number.
    if (!match.hasMatch() || (match.capturedLength(1) == 0 && match.capturedLength(2) == 0))
        return std::nullopt;
    QString plain = negative ? minus : QString();
    // A missing integer part becomes "0", so ",5" reads as "0,5"; group separators are removed.
    plain += match.capturedLength(1) == 0 ? QStringLiteral("0") : match.captured(1).remove(locale.groupSeparator());
    if (match.capturedLength(2) > 0)
        plain += locale.decimalPoint() + match.captured(2);
    return plain;
}
