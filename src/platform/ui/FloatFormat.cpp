#include "FloatFormat.h"

#include <QList>
#include <QStringList>

#include <cmath>

namespace {
struct Token {
    enum Kind { IntDigit, DecDigit, Point, Literal } kind;
    QChar placeholder;   // '0' or '#' for digits
    QString text;        // for literals
};

struct Section {
    QList<Token> tokens;
    bool grouping = false;
    int intPlaceholders = 0;
    int minIntDigits = 0;   // placeholders from the first '0' of the integer part on
    int decPlaceholders = 0;
    int minDecDigits = 0;   // up to the last '0' of the decimal part
};

QStringList splitSections(const QString &pattern)
{
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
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
            const int stop = end < 0 ? int(text.size()) : end;
            section.tokens.append({Token::Literal, QChar(), text.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++section.decPlaceholders;
                if (c == u'0')
                    section.minDecDigits = section.decPlaceholders;
                section.tokens.append({Token::DecDigit, c, QString()});
            } else {
                ++section.intPlaceholders;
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
void decimalDigits(double value, int decimals, QString *intDigits, QString *fracDigits)
{
    const QString scientific = QString::number(std::fabs(value), 'e', 14);   // d.dddddddddddddde±XX
    const int e = int(scientific.indexOf(u'e'));
    const QString mantissa = scientific.left(1) + scientific.mid(2, e - 2);
    const int pointAt = scientific.mid(e + 1).toInt() + 1;
    QString whole, frac;
    if (pointAt <= 0) {
        frac = QString(-pointAt, u'0') + mantissa;
    } else if (pointAt >= mantissa.size()) {
        whole = mantissa + QString(pointAt - mantissa.size(), u'0');
    } else {
        whole = mantissa.left(pointAt);
        frac = mantissa.mid(pointAt);
    }
    QString digits = whole + frac.left(decimals) + QString(qMax(0, decimals - int(frac.size())), u'0');
    if (frac.size() > decimals && frac.at(decimals) >= u'5') {
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits.at(i) == u'9'; --i)
            digits[i] = u'0';
        if (i >= 0)
            digits[i] = QChar(digits.at(i).unicode() + 1);
        else
            digits.prepend(u'1');
    }
    *intDigits = digits.left(digits.size() - decimals);
    *fracDigits = digits.right(decimals);
    while (intDigits->startsWith(u'0'))
        intDigits->remove(0, 1);
}

bool roundsToZero(double value, int decimals)
{
    QString whole, frac;
    decimalDigits(value, decimals, &whole, &frac);
    return whole.isEmpty() && frac.count(u'0') == frac.size();
}

QString formatSection(const Section &section, double value, bool negative, const QLocale &locale)
{
    QString whole, frac;
    decimalDigits(value, section.decPlaceholders, &whole, &frac);
    while (frac.size() > section.minDecDigits && frac.endsWith(u'0'))
        frac.chop(1);
    if (whole.size() < section.minIntDigits)
        whole.prepend(QString(section.minIntDigits - whole.size(), u'0'));

    QString out;
    bool signPending = negative;
    const auto sign = [&] {
        if (signPending)
            out += locale.negativeSign();
        signPending = false;
    };
    int intPlaceholder = 0;
    int decPlaceholder = 0;
    for (const Token &token : section.tokens) {
        switch (token.kind) {
        case Token::IntDigit: {
            // The last placeholders take one digit each from the right; the first takes all the rest.
            const int fromRight = section.intPlaceholders - 1 - intPlaceholder;
            const int end = int(whole.size()) - fromRight;
            const int begin = intPlaceholder == 0 ? 0 : end - 1;
            ++intPlaceholder;
            for (int i = qMax(0, begin); i < end; ++i) {
                sign();
                out += whole.at(i);
                const int remaining = int(whole.size()) - 1 - i;
                if (section.grouping && remaining > 0 && remaining % 3 == 0)
                    out += locale.groupSeparator();
            }
            break;
        }
        case Token::Point:
            if (!frac.isEmpty()) {
                sign();
                out += locale.decimalPoint();
            }
            break;
        case Token::DecDigit:
            if (decPlaceholder < frac.size())
                out += frac.at(decPlaceholder);
            ++decPlaceholder;
            break;
        case Token::Literal:
            out += token.text;
            break;
        }
    }
    return out;
}
}

QString FloatFormat::format(const QString &pattern, double value, const QLocale &locale)
{
    if (pattern.isEmpty() || !std::isfinite(value)) {
        QLocale plain(locale);
        plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
        return plain.toString(value, 'g', 15);
    }
    const QStringList sections = splitSections(pattern);
    const Section positive = parseSection(sections.at(0));
    const QString negative = sections.value(1);
    const QString zero = sections.value(2);
    if (roundsToZero(value, positive.decPlaceholders))
        return formatSection(zero.isEmpty() ? positive : parseSection(zero), 0.0, false, locale);
    if (value < 0 && !negative.isEmpty())
        return formatSection(parseSection(negative), value, false, locale);
    return formatSection(positive, value, value < 0, locale);
}

QString FloatFormat::unformat(const QString &text, const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    const QString minus = locale.negativeSign();
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isDigit())
            plain += text.at(i);
        else if (QStringView(text).mid(i).startsWith(point))
            plain += point;
        else if (QStringView(text).mid(i).startsWith(minus) || text.at(i) == u'-')
            plain += minus;
    }
    return plain;
}
