/*
 * Registers the Pascal dialect's text routines on a ScriptRegistry. Each routine is a lambda that
 * converts its ScriptValue arguments, calls a helper and wraps the result in a ScriptValue.
 * dialectInteger serves the whole StrToInt family, asciiCase and CaseMapping serve the case
 * routines, and ScriptTextSearch finds substrings for Pos, replaced and the Contains routines.
 * Helpers that grow a text check its length with ScriptValue::checkTextLength before building it,
 * so an oversized result raises instead of being built. Routines registered with a trailing
 * unsigned argument write a result back into their argument list.
 */
#include "ScriptTextFunctions.h"

#include "ScriptArray.h"
#include "ScriptMessages.h"
#include "ScriptRegistry.h"
#include "ScriptRuntimeError.h"
#include "ScriptTextSearch.h"
#include "TextCollation.h"

#include <bitset>
#include <optional>
#include <vector>

using Type = ScriptValue::Type;
using Args = QList<ScriptValue>;

namespace {

// An integer as StrToInt reads it: blanks before, a sign, decimal digits or "$" or "0x" and hex digits, and
// nothing after, within an integer of bits (32 or 64); hex may fill the whole width ("$FFFFFFFF" is -1).
std::optional<qint64> dialectInteger(const QString &text, int bits)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Only spaces and tabs are skipped here, and there is no skipping after the digits, so "12 "
    // fails in the digit loop below.
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    // At most one sign is read; it is kept in negative and applied only at the end, to the
    // unsigned magnitude.
    const bool negative = i < n && text.at(i) == QLatin1Char('-');
    if (i < n && (negative || text.at(i) == QLatin1Char('+')))
        ++i;
    int base = 10;
    // Either "$" or "0x"/"0X" switches to base 16. "0x" needs a character after the 0, so a lone
    // "0" stays decimal.
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Nothing left after the blanks, sign and prefix fails: "", "  ", "-", "$" and "0x" all give
    // nullopt.
    if (i == n)
        return std::nullopt;
    // This is the largest magnitude allowed. For hex it is every bit pattern of the width
    // (0xFFFFFFFF for 32 bits). For decimal it is 2^31 or 2^63, which only the negative minimum
    // may reach.
    const quint64 highest = base == 16 ? (bits == 32 ? 0xFFFFFFFFull : ~0ull) : (bits == 32 ? 0x80000000ull : 0x8000000000000000ull);
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        int value = -1;
        if (c >= u'0' && c <= u'9')
            value = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            value = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            value = c - u'A' + 10;
        // Rejects a non-digit, and any digit that would push magnitude past highest. The test
        // divides, so the multiplication never wraps. Example, 32-bit decimal "2147483649": before
        // the last digit magnitude is 214748364, and (2147483648 - 9) / 10 is 214748363, so the
        // text fails.
        if (value < 0 || magnitude > (highest - quint64(value)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(value);
    }
    // "2147483648" reaches highest, but only "-2147483648" fits, so a positive decimal equal to
    // highest fails.
    if (base == 10 && !negative && magnitude == highest)
        return std::nullopt;
    // 32-bit hex is read as its low 32 bits, sign-extended: "$FFFFFFFF" has magnitude 4294967295
    // and becomes -1. 64-bit hex needs no step, since the cast at return reinterprets the bits.
    const quint64 bitsValue = base == 16 && bits == 32 ? quint64(qint64(qint32(quint32(magnitude)))) : magnitude;
    // Negating in unsigned arithmetic avoids signed overflow: "-2147483648" gives 0 - 2147483648,
    // which casts back to -2147483648.
    return qint64(negative ? 0 - bitsValue : bitsValue);
}

// The throwing form behind StrToInt and StrToInt64; the Def and Try forms call dialectInteger
// directly.
qint64 strictInt(const QString &text, int bits)
{
    if (const std::optional<qint64> value = dialectInteger(text, bits))
        return *value;
    throw ScriptValue::convertError(text, ScriptMessages::tr("'%1' is not a valid integer value"));
}

// Accepts whatever ScriptValue::parseNumber accepts; anything else raises a conversion error that
// names the text.
double strictFloat(const QString &text)
{
    double value = 0;
    if (!ScriptValue::parseNumber(text, value))
        throw ScriptValue::convertError(text, ScriptMessages::tr("'%1' is not a valid floating point value"));
    return value;
}

QString trimmed(const QString &text, bool left, bool right)
{
    qsizetype begin = 0, end = text.size();
    // Every character up to code 32 counts as blank, control characters included, not just spaces.
    while (left && begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (right && end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

// UpperCase and LowerCase change the letters a to z only, as the dialect's do; the Ansi forms change all.
QString asciiCase(const QString &text, bool upper)
{
    const char16_t from = upper ? u'a' : u'A';
    const char16_t to = upper ? u'z' : u'Z';
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype first = 0;
    // Finds the first letter that changes; a text with none is returned as is, without a new
    // buffer.
    while (first < size && (in[first] < from || in[first] > to))
        ++first;
    if (first == size)
        return text;
    QString result(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    std::copy(in, in + first, out);
    for (qsizetype i = first; i < size; ++i) {
        const char16_t c = in[i];
        // Letters in the range move by 32, the distance between the ASCII cases: 'a' (97) becomes
        // 'A' (65).
        out[i] = c >= from && c <= to ? char16_t(upper ? c - 32 : c + 32) : c;
    }
    return result;
}

// The full case mappings of the characters of the Basic Multilingual Plane, as Qt makes them ("ß" to "SS"),
// made once: Qt's own conversion of a text grows it in place at each character that maps to several, which
// takes quadratic time. No character beyond that plane maps to several.
class CaseMapping {
public:
    explicit CaseMapping(bool upper) : m_upper(upper), m_single(0x10000)
    {
        // Each of the 65536 units gets one table entry, built once per direction through of().
        for (char32_t c = 0; c < 0x10000; ++c) {
            m_single[c] = char16_t(c);
            // A surrogate half keeps itself in the table; valid pairs are mapped as whole code
            // points in apply.
            if (QChar::isSurrogate(c))
                continue;
            const QString one{QChar(char16_t(c))};
            const QString mapped = upper ? one.toUpper() : one.toLower();
            if (mapped.size() == 1) {
                m_single[c] = mapped.at(0).unicode();
            } else {
                // Multi-unit mappings are stored in m_several, and m_single then holds their index
                // there rather than a character.
                m_hasSeveral.set(c);
                m_single[c] = char16_t(m_several.size());
                m_several.push_back(mapped);
            }
        }
    }

    static const CaseMapping &of(bool upper)
    {
        // Function-local statics: each table is built on the first use of its direction and shared
        // afterwards.
        static const CaseMapping toUpper(true);
        static const CaseMapping toLower(false);
        return upper ? toUpper : toLower;
    }

    // Two passes: the length the text takes, then its characters.
    QString apply(const QString &text) const
    {
        const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype size = text.size();
        qsizetype length = size;
        // Each unit with a multi-unit mapping adds its extra length: "straße" (6 units)
        // upper-cased needs 7.
        for (qsizetype i = 0; i < size; ++i)
            if (m_hasSeveral.test(in[i]))
                length += m_several[m_single[in[i]]].size() - 1;
        // Checked before the allocation, so an oversized result raises instead of being allocated.
        ScriptValue::checkTextLength(length);
        QString result(length, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(result.data());
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = in[i];
            // A valid pair is mapped by QChar as one code point and written as two units; the
            // length pass counted it as its two units.
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
                const char32_t code = QChar::surrogateToUcs4(c, in[++i]);
                const char32_t mapped = m_upper ? QChar::toUpper(code) : QChar::toLower(code);
                *out++ = QChar::highSurrogate(mapped);
                *out++ = QChar::lowSurrogate(mapped);
            } else if (!m_hasSeveral.test(c)) {
                *out++ = m_single[c];
            } else {
                const QString &several = m_several[m_single[c]];
                out = std::copy_n(reinterpret_cast<const char16_t *>(several.constData()), several.size(), out);
            }
        }
        return result;
    }

private:
    // The direction, used only for the pairs, which are mapped outside the table.
    bool m_upper;
    // By character: the one it maps to, or where in m_several its mapping is.
    std::vector<char16_t> m_single;
    // One bit per unit, set when that unit's mapping has several units.
    std::bitset<0x10000> m_hasSeveral;
    std::vector<QString> m_several;
};

// True when every unit is below 128; changedCase then takes the ASCII path.
bool isAscii(const QString &text)
{
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i)
        if (in[i] >= 128)
            return false;
    return true;
}

QString repeated(const QString &text, qint64 count)
{
    // A negative count gives an empty result.
    count = std::max<qint64>(count, 0);
    // By division: the product of a length and a count from the script may not fit in 64 bits.
    if (!text.isEmpty() && count > ScriptValue::kMaxTextLength / text.size())
        ScriptValue::checkTextLength(ScriptValue::kMaxTextLength + 1);
    return text.repeated(qsizetype(count));
}

qint64 compared(const QString &a, const QString &b, Qt::CaseSensitivity cs)
{
    const int c = a.compare(b, cs);
    // QString::compare may return any sign and size; scripts get exactly -1, 0 or 1.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// AnsiCompareText and AnsiCompareStr order texts as the user's language does.
qint64 comparedInLanguage(const QString &a, const QString &b, Qt::CaseSensitivity cs)
{
    const int c = TextCollation::compare(a, b, cs);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Position (1-based) of the first item equal to text, as AnsiIndexText answers; -1 when none.
qint64 indexIn(const ScriptValue &list, const QString &text, Qt::CaseSensitivity cs)
{
    // The list argument is converted to a list of values, and each item is compared through its
    // text.
    const QList<ScriptValue> items = list.toList();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].toText().compare(text, cs) == 0)
            return i;
    return -1;
}

// Into a buffer of the result's length: QString::replace by a longer or a shorter text takes quadratic time
// when it matches often.
QString quoted(const QString &text, QChar quote)
{
    // One extra unit per quote inside, plus the two around: "it's" with ' needs 4 + 1 + 2 = 7
    // units, giving 'it''s'. An empty text gives two quotes.
    const qsizetype length = text.size() + text.count(quote) + 2;
    ScriptValue::checkTextLength(length);
    QString result(length, Qt::Uninitialized);
    QChar *out = result.data();
    *out++ = quote;
    for (const QChar c : text) {
        if (c == quote)
            *out++ = quote;
        *out++ = c;
    }
    *out = quote;
    return result;
}

QString dequoted(const QString &text, QChar quote)
{
    // A text shorter than two, or not wrapped in the quote at both ends, comes back unchanged.
    if (text.size() < 2 || text.front() != quote || text.back() != quote)
        return text;
    QString inner(text.size() - 2, Qt::Uninitialized);
    QChar *out = inner.data();
    const QChar *in = text.constData() + 1;
    const QChar *end = text.constData() + text.size() - 1;
    while (in < end) {
        // A doubled quote inside is written once, and a lone quote is copied as is: 'it''s' gives
        // it's.
        if (*in == quote && in + 1 < end && in[1] == quote)
            ++in;
        *out++ = *in++;
    }
    // Each collapsed pair left one unit unused at the end of the buffer.
    inner.truncate(out - inner.constData());
    return inner;
}

// The characters of a text, each found in constant time.
std::bitset<0x10000> characterSet(const QString &text)
{
    // One bit per UTF-16 unit, so each lookup takes constant time whatever the number of
    // delimiters.
    std::bitset<0x10000> set;
    for (const QChar c : text)
        set.set(c.unicode());
    return set;
}

ScriptValue split(const QString &text, const QString &delimiters)
{
    auto array = std::make_shared<ScriptArray>(0, 0, Type::Text);
    const std::bitset<0x10000> isDelimiter = characterSet(delimiters);
    QString part;
    for (const QChar c : text) {
        // Each delimiter closes a part, even an empty one: "a,,b" split on "," gives "a", "", "b".
        if (isDelimiter.test(c.unicode())) {
            array->append(ScriptValue(part));
            part.clear();
        } else {
            part.append(c);
        }
    }
    // The part after the last delimiter is always added, so an empty text gives one empty item.
    array->append(ScriptValue(part));
    return ScriptValue(std::move(array));
}

} // namespace

QString ScriptTextFunctions::replaced(const QString &text, const QString &from, const QString &to, Qt::CaseSensitivity cs, qint64 count)
{
    // An empty pattern or a zero count leaves text as is.
    if (from.isEmpty() || count == 0)
        return text;
    const ScriptTextSearch search(text, from, cs);
    QString result;
    qsizetype done = 0;
    // Each search starts where the last match ended, so matches never overlap.
    for (qsizetype at = search.indexOf(0); at >= 0 && count != 0; at = search.indexOf(done)) {
        // Checked before appending, so the length error comes as soon as the result would pass the
        // limit.
        ScriptValue::checkTextLength(result.size() + (at - done) + to.size());
        result.append(QStringView(text).mid(done, at - done)).append(to);
        // Case folding keeps one unit per unit, so from.size() is the match length in a
        // case-insensitive search as well.
        done = at + from.size();
        // A negative count never reaches zero, so then every match is replaced. Example: "aaa"
        // with "a" replaced by "bb" and count 2 builds "bb", then "bbbb", stops, and appends "a"
        // to give "bbbba".
        if (count > 0)
            --count;
    }
    // done stays 0 only when nothing matched, since each match moves it past a non-empty pattern;
    // the original text is then returned.
    if (done == 0)
        return text;
    ScriptValue::checkTextLength(result.size() + text.size() - done);
    return result.append(QStringView(text).mid(done));
}

QString ScriptTextFunctions::changedCase(const QString &text, bool upper, bool allLetters)
{
    // For text that is all ASCII, the full mapping also changes only a to z, so the cheaper path
    // gives the same result.
    if (!allLetters || isAscii(text))
        return asciiCase(text, upper);
    return CaseMapping::of(upper).apply(text);
}

QString ScriptTextFunctions::copy(const QString &text, qint64 index, qint64 count)
{
    // An index below 1 counts from the start: Copy('hello', 0, 2) gives 'he'.
    if (index < 1)
        index = 1;
    // An index past the end, or a count below 1, gives ''.
    if (index > text.size() || count < 1)
        return QString();
    // count is capped at the text's length before it is narrowed to qsizetype, and mid clips the
    // rest: Copy('hello', 2, 3) gives 'ell'.
    return text.mid(qsizetype(index - 1), qsizetype(std::min<qint64>(count, text.size())));
}

void ScriptTextFunctions::install(ScriptRegistry &registry, const ScriptFormatting::Settings &format)
{
    // The registered functions keep this pointer and read *settings at each call, so format must
    // outlive them.
    const ScriptFormatting::Settings *settings = &format;

    // numbers and text
    registry.addFunction("IntToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptValue::integerText(a[0].toInt())); });
    // One body registers both the 32-bit names and the Int64 names; they differ only in the width
    // passed to dialectInteger.
    for (const int bits : {32, 64}) {
        const bool wide = bits == 64;
        registry.addFunction(wide ? "StrToInt64" : "StrToInt", 1, 1, [bits](Args &a) { return ScriptValue(strictInt(a[0].toText(), bits)); });
        registry.addFunction(wide ? "StrToInt64Def" : "StrToIntDef", 2, 2, [bits](Args &a) {
            const std::optional<qint64> value = dialectInteger(a[0].toText(), bits);
            // The default is returned as given, without being checked against the width.
            return value ? ScriptValue(*value) : ScriptValue(a[1].toInt());
        });
        registry.addFunction(wide ? "TryStrToInt64" : "TryStrToInt", 2, 2, [bits](Args &a) {
            const std::optional<qint64> value = dialectInteger(a[0].toText(), bits);
            // The second argument is written only on success; on failure it keeps its value.
            if (value)
                a[1] = ScriptValue(*value);
            return ScriptValue(value.has_value());
        }, 2u);
    }
    registry.addFunction("FloatToStr", 1, 1, [settings](Args &a) { return ScriptValue(ScriptFormatting::floatText(a[0].toFloat(), *settings)); });
    registry.addAlias("CurrToStr", "FloatToStr");
    registry.addFunction("StrToFloat", 1, 1, [](Args &a) { return ScriptValue(strictFloat(a[0].toText())); });
    registry.addAlias("StrToCurr", "StrToFloat");
    registry.addFunction("StrToFloatDef", 2, 2, [](Args &a) {
        double value = 0;
        // On a failed parse the second argument is returned, as a float.
        return ScriptValue(ScriptValue::parseNumber(a[0].toText(), value) ? value : a[1].toFloat());
    });
    registry.addFunction("TryStrToFloat", 2, 2, [](Args &a) {
        double value = 0;
        const bool ok = ScriptValue::parseNumber(a[0].toText(), value);
        if (ok)
            a[1] = ScriptValue(value);
        return ScriptValue(ok);
    }, 2u);
    registry.addFunction("FormatFloat", 2, 2, [settings](Args &a) { return ScriptValue(ScriptFormatting::formatFloat(a[0].toText(), a[1].toFloat(), *settings)); });
    registry.addAlias("FormatCurr", "FormatFloat");
    registry.addFunction("Format", 2, 2, [settings](Args &a) { return ScriptValue(ScriptFormatting::format(a[0].toText(), a[1].toList(), *settings)); });
    // FloatToStrF(value, ffGeneral/ffExponent/ffFixed/ffNumber/ffCurrency, precision, digits)
    registry.addFunction("FloatToStrF", 4, 4, [settings](Args &a) {
        const double value = a[0].toFloat();
        // digits is clamped to 0..18 before it is placed into the format string.
        const qint64 digits = std::clamp<qint64>(a[3].toInt(), 0, 18);
        // The codes follow the order of the comment above: 0 general, 1 exponent, 2 fixed, 3
        // number, 4 currency. Currency is written as number, and exponent uses precision rather
        // than digits.
        switch (a[1].toInt()) {
        case 2: return ScriptValue(ScriptFormatting::format(QStringLiteral("%.%1f").arg(digits), {ScriptValue(value)}, *settings));
        case 3:
        case 4: return ScriptValue(ScriptFormatting::format(QStringLiteral("%.%1n").arg(digits), {ScriptValue(value)}, *settings));
        case 1: return ScriptValue(ScriptFormatting::format(QStringLiteral("%.%1e").arg(a[2].toInt()), {ScriptValue(value)}, *settings));
        // General, and any code not listed, uses %g and ignores both precision and digits.
        default: return ScriptValue(ScriptFormatting::format(QStringLiteral("%g"), {ScriptValue(value)}, *settings));
        }
    });
    // A value that fits an Integer is written in its 32 bits, as the dialect's Integer overload does.
    registry.addFunction("IntToHex", 2, 2, [](Args &a) {
        const qint64 value = a[0].toInt();
        const qint64 digits = std::clamp<qint64>(a[1].toInt(), 0, 16);
        // -1 fits an Integer and gives "FFFFFFFF". A value beyond 32 bits, like -2^40, keeps all
        // 64 bits and gives 16 digits.
        const quint64 bits = value == qint32(value) ? quint64(quint32(value)) : quint64(value);
        // digits only pads with zeros and never truncates: IntToHex(255, 4) gives "00FF", and
        // IntToHex(255, 0) gives "FF".
        return ScriptValue(QString::number(bits, 16).toUpper().rightJustified(qsizetype(digits), QLatin1Char('0')));
    });
    registry.addFunction("BoolToStr", 1, 2, [](Args &a) {
        const bool b = a[0].toBool();
        // With a true second argument the result is the word True or False; otherwise it is "-1"
        // or "0".
        if (a.size() > 1 && a[1].toBool())
            return ScriptValue(b ? QStringLiteral("True") : QStringLiteral("False"));
        return ScriptValue(b ? QStringLiteral("-1") : QStringLiteral("0"));
    });
    registry.addFunction("StrToBool", 1, 1, [](Args &a) { return ScriptValue(a[0].toBool()); });

    // pieces of text
    registry.addFunction("Copy", 2, 3, [](Args &a) { return ScriptValue(copy(a[0].toText(), a[1].toInt(), a.size() > 2 ? a[2].toInt() : a[0].toText().size())); });
    registry.addFunction("Pos", 2, 3, [](Args &a) {
        // Arguments are (part, text, start); a start below 1 is taken as 1.
        const qint64 from = a.size() > 2 ? std::max<qint64>(a[2].toInt(), 1) : 1;
        const QString part = a[0].toText();
        // An empty part never matches: Pos('', s) is 0.
        if (part.isEmpty())
            return ScriptValue(qint64(0));
        // indexOf answers -1 when the part is not found, so adding 1 gives 0 then, and a 1-based
        // position otherwise. A start past the end also gives 0.
        return ScriptValue(qint64(ScriptTextSearch(a[1].toText(), part, Qt::CaseSensitive).indexOf(qsizetype(from - 1)) + 1));
    });
    registry.addAlias("PosEx", "Pos");
    registry.addAlias("AnsiPos", "Pos");
    // Arguments are (delimiters, text). Answers the 1-based position of the last unit that is a
    // delimiter, or 0 when there is none.
    registry.addFunction("LastDelimiter", 2, 2, [](Args &a) {
        const QString text = a[1].toText();
        const std::bitset<0x10000> isDelimiter = characterSet(a[0].toText());
        for (qsizetype i = text.size() - 1; i >= 0; --i)
            if (isDelimiter.test(text.at(i).unicode()))
                return ScriptValue(qint64(i + 1));
        return ScriptValue(qint64(0));
    });
    // A negative count is taken as 0 and gives ''.
    registry.addFunction("LeftStr", 2, 2, [](Args &a) { return ScriptValue(a[0].toText().left(qsizetype(std::max<qint64>(a[1].toInt(), 0)))); });
    registry.addFunction("RightStr", 2, 2, [](Args &a) { return ScriptValue(a[0].toText().right(qsizetype(std::max<qint64>(a[1].toInt(), 0)))); });
    registry.addFunction("MidStr", 3, 3, [](Args &a) { return ScriptValue(copy(a[0].toText(), a[1].toInt(), a[2].toInt())); });
    registry.addAlias("AnsiLeftStr", "LeftStr");
    registry.addAlias("AnsiRightStr", "RightStr");
    registry.addAlias("AnsiMidStr", "MidStr");
    registry.addFunction("ReverseString", 1, 1, [](Args &a) {
        QString text = a[0].toText();
        std::reverse(text.begin(), text.end());
        return ScriptValue(text);
    });
    registry.addAlias("AnsiReverseString", "ReverseString");
    registry.addFunction("Length", 1, 1, [](Args &a) {
        // Arrays answer their element count; Empty and Null answer 0.
        if (const ScriptArray *array = a[0].toArray())
            return ScriptValue(array->count());
        if (a[0].isEmpty() || a[0].isNull())
            return ScriptValue(qint64(0));
        // Text is measured in place, without a converted copy; other values are measured by the
        // length of their text form.
        if (const QString *text = a[0].textPtr())
            return ScriptValue(qint64(text->size()));
        return ScriptValue(qint64(a[0].toText().size()));
    });
    registry.addFunction("UpperCase", 1, 1, [](Args &a) { return ScriptValue(changedCase(a[0].toText(), true, false)); });
    registry.addFunction("LowerCase", 1, 1, [](Args &a) { return ScriptValue(changedCase(a[0].toText(), false, false)); });
    registry.addFunction("AnsiUpperCase", 1, 1, [](Args &a) { return ScriptValue(changedCase(a[0].toText(), true, true)); });
    registry.addFunction("AnsiLowerCase", 1, 1, [](Args &a) { return ScriptValue(changedCase(a[0].toText(), false, true)); });
    registry.addFunction("UpCase", 1, 1, [](Args &a) { return ScriptValue(changedCase(a[0].toText(), true, false)); });
    registry.addFunction("Trim", 1, 1, [](Args &a) { return ScriptValue(trimmed(a[0].toText(), true, true)); });
    registry.addFunction("TrimLeft", 1, 1, [](Args &a) { return ScriptValue(trimmed(a[0].toText(), true, false)); });
    registry.addFunction("TrimRight", 1, 1, [](Args &a) { return ScriptValue(trimmed(a[0].toText(), false, true)); });
    // The fourth argument is a set of flags, OR-ed together. Bit 1 replaces every occurrence,
    // otherwise only the first is replaced; bit 2 ignores case.
    registry.addFunction("StringReplace", 4, 4, [](Args &a) {
        QString text = a[0].toText();
        const QString from = a[1].toText(), to = a[2].toText();
        int flags = 0;
        for (const ScriptValue &flag : a[3].toList())
            flags |= int(flag.toInt());
        const Qt::CaseSensitivity cs = flags & 2 ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return ScriptValue(replaced(text, from, to, cs, flags & 1 ? -1 : 1));
    });
    registry.addFunction("ReplaceStr", 3, 3, [](Args &a) {
        QString text = a[0].toText();
        return ScriptValue(replaced(text, a[1].toText(), a[2].toText(), Qt::CaseSensitive));
    });
    registry.addFunction("ReplaceText", 3, 3, [](Args &a) {
        QString text = a[0].toText();
        return ScriptValue(replaced(text, a[1].toText(), a[2].toText(), Qt::CaseInsensitive));
    });
    registry.addAlias("AnsiReplaceStr", "ReplaceStr");
    registry.addAlias("AnsiReplaceText", "ReplaceText");
    registry.addFunction("QuotedStr", 1, 1, [](Args &a) { return ScriptValue(quoted(a[0].toText(), QLatin1Char('\''))); });
    // Only the first character of the quote argument is used; an empty one falls back to '.
    registry.addFunction("AnsiQuotedStr", 2, 2, [](Args &a) {
        const QString quote = a[1].toText();
        return ScriptValue(quoted(a[0].toText(), quote.isEmpty() ? QLatin1Char('\'') : quote.at(0)));
    });
    registry.addFunction("DequotedStr", 1, 1, [](Args &a) { return ScriptValue(dequoted(a[0].toText(), QLatin1Char('\''))); });
    registry.addFunction("AnsiDequotedStr", 2, 2, [](Args &a) {
        const QString quote = a[1].toText();
        return ScriptValue(dequoted(a[0].toText(), quote.isEmpty() ? QLatin1Char('\'') : quote.at(0)));
    });
    registry.addFunction("StringOfChar", 2, 2, [](Args &a) {
        const QString c = a[0].toText();
        // Only the first character of the first argument is repeated; an empty one repeats a
        // space.
        return ScriptValue(repeated(c.isEmpty() ? QStringLiteral(" ") : QString(c.at(0)), a[1].toInt()));
    });
    registry.addFunction("DupeString", 2, 2, [](Args &a) { return ScriptValue(repeated(a[0].toText(), a[1].toInt())); });
    registry.addFunction("Concat", 1, -1, [](Args &a) {
        QString text;
        for (const ScriptValue &part : a) {
            const QString piece = part.toText();
            // Checked before each append, so the error comes as soon as the running total would
            // pass the limit.
            ScriptValue::checkTextLength(text.size() + piece.size());
            text += piece;
        }
        return ScriptValue(text);
    });
    registry.addFunction("SplitString", 2, 2, [](Args &a) { return split(a[0].toText(), a[1].toText()); });

    // comparisons
    registry.addFunction("CompareText", 2, 2, [](Args &a) { return ScriptValue(compared(a[0].toText(), a[1].toText(), Qt::CaseInsensitive)); });
    registry.addFunction("CompareStr", 2, 2, [](Args &a) { return ScriptValue(compared(a[0].toText(), a[1].toText(), Qt::CaseSensitive)); });
    registry.addFunction("AnsiCompareText", 2, 2, [](Args &a) { return ScriptValue(comparedInLanguage(a[0].toText(), a[1].toText(), Qt::CaseInsensitive)); });
    registry.addFunction("AnsiCompareStr", 2, 2, [](Args &a) { return ScriptValue(comparedInLanguage(a[0].toText(), a[1].toText(), Qt::CaseSensitive)); });
    // Case-insensitive equality, as CompareText answering 0; SameStr below compares exactly.
    registry.addFunction("SameText", 2, 2, [](Args &a) { return ScriptValue(a[0].toText().compare(a[1].toText(), Qt::CaseInsensitive) == 0); });
    registry.addFunction("SameStr", 2, 2, [](Args &a) { return ScriptValue(a[0].toText() == a[1].toText()); });
    registry.addAlias("AnsiSameText", "SameText");
    registry.addAlias("AnsiSameStr", "SameStr");
    // Arguments are (text, part), unlike the Starts and Ends routines below, which take (part,
    // text).
    registry.addFunction("ContainsText", 2, 2, [](Args &a) {
        return ScriptValue(ScriptTextSearch(a[0].toText(), a[1].toText(), Qt::CaseInsensitive).indexOf(0) >= 0);
    });
    registry.addFunction("ContainsStr", 2, 2, [](Args &a) {
        return ScriptValue(ScriptTextSearch(a[0].toText(), a[1].toText(), Qt::CaseSensitive).indexOf(0) >= 0);
    });
    registry.addFunction("StartsText", 2, 2, [](Args &a) { return ScriptValue(a[1].toText().startsWith(a[0].toText(), Qt::CaseInsensitive)); });
    registry.addFunction("StartsStr", 2, 2, [](Args &a) { return ScriptValue(a[1].toText().startsWith(a[0].toText())); });
    registry.addFunction("EndsText", 2, 2, [](Args &a) { return ScriptValue(a[1].toText().endsWith(a[0].toText(), Qt::CaseInsensitive)); });
    registry.addFunction("EndsStr", 2, 2, [](Args &a) { return ScriptValue(a[1].toText().endsWith(a[0].toText())); });
    registry.addAlias("AnsiContainsText", "ContainsText");
    registry.addAlias("AnsiContainsStr", "ContainsStr");
    registry.addAlias("AnsiStartsText", "StartsText");
    registry.addAlias("AnsiStartsStr", "StartsStr");
    registry.addAlias("AnsiEndsText", "EndsText");
    registry.addAlias("AnsiEndsStr", "EndsStr");
    // Arguments are (text, list); the list is searched by indexIn.
    registry.addFunction("IndexText", 2, 2, [](Args &a) { return ScriptValue(indexIn(a[1], a[0].toText(), Qt::CaseInsensitive)); });
    registry.addFunction("IndexStr", 2, 2, [](Args &a) { return ScriptValue(indexIn(a[1], a[0].toText(), Qt::CaseSensitive)); });
    // True when any item of the list equals the text.
    registry.addFunction("MatchText", 2, 2, [](Args &a) { return ScriptValue(indexIn(a[1], a[0].toText(), Qt::CaseInsensitive) >= 0); });
    registry.addFunction("MatchStr", 2, 2, [](Args &a) { return ScriptValue(indexIn(a[1], a[0].toText(), Qt::CaseSensitive) >= 0); });
    registry.addAlias("AnsiIndexText", "IndexText");
    registry.addAlias("AnsiIndexStr", "IndexStr");
    registry.addAlias("AnsiMatchText", "MatchText");
    registry.addAlias("AnsiMatchStr", "MatchStr");

    // characters
    registry.addFunction("Chr", 1, 1, [](Args &a) { return ScriptValue(QString(QChar(char16_t(a[0].toInt())))); });
    registry.addFunction("Ord", 1, 1, [](Args &a) {
        // A text gives the code of its first unit, or 0 for ''; a Boolean gives 1 or 0; any other
        // value gives its integer value.
        if (const QString *text = a[0].textPtr())
            return ScriptValue(qint64(text->isEmpty() ? 0 : text->at(0).unicode()));
        if (a[0].type() == Type::Boolean)
            return ScriptValue(qint64(a[0].toBool() ? 1 : 0));
        return ScriptValue(a[0].toInt());
    });

    // changed in place
    registry.addFunction("Delete", 3, 3, [](Args &a) {
        QString text = a[0].toText();
        const qint64 index = a[1].toInt(), count = a[2].toInt();
        // An index out of range, or a count below 1, leaves the text unchanged; remove clips a
        // count that runs past the end.
        if (index >= 1 && index <= text.size() && count > 0)
            text.remove(qsizetype(index - 1), qsizetype(std::min<qint64>(count, text.size())));
        // The first argument is always written back, as text, even when nothing was removed.
        a[0] = text;
        return ScriptValue();
    }, 1u);
    registry.addFunction("Insert", 3, 3, [](Args &a) {
        QString text = a[1].toText();
        // Insert(part, text, index): the index is clamped, so 0 inserts at the front and any index
        // past the end appends.
        const qint64 index = std::clamp<qint64>(a[2].toInt(), 1, text.size() + 1);
        const QString part = a[0].toText();
        // The length is checked before the insert.
        ScriptValue::checkTextLength(text.size() + part.size());
        a[1] = text.insert(qsizetype(index - 1), part);
        return ScriptValue();
    }, 2u);
}
