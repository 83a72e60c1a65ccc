/*
 * Fills a script registry with the standard constants and host functions that both dialects see.
 * It registers the constants first, then lets the text, date and math installers add their
 * functions, then adds its own variant, in-place, array, message and output functions, and ends
 * with the Basic functions. The in-place functions write their result back into their first
 * argument and return empty. Message and output go through the two sinks passed in, so the
 * registry does no display of its own.
 */
#include "ScriptStandardLibrary.h"

#include "ScriptArray.h"
#include "ScriptBasicFunctions.h"
#include "ScriptDateFunctions.h"
#include "ScriptMathFunctions.h"
#include "ScriptMessages.h"
#include "ScriptOperators.h"
#include "ScriptRegistry.h"
#include "ScriptRuntimeError.h"
#include "ScriptTextFunctions.h"

#include <limits>

using Type = ScriptValue::Type;
using Args = QList<ScriptValue>;

namespace {

// Concatenates the text form of every argument, as Write, WriteLn and Print print them.
QString joinedText(const Args &a)
{
    QString text;
    for (const ScriptValue &part : a) {
        const QString piece = part.toText();
        // Checks the length the text would reach before appending, so a huge argument list fails
        // before the string grows past the limit.
        ScriptValue::checkTextLength(text.size() + piece.size());
        text += piece;
    }
    return text;
}

// An ordinal moved by steps: a number, or a character ("Inc(c)"). Numbers wrap around at 64 bits as the
// operators do.
ScriptValue moved(const ScriptValue &value, qint64 steps)
{
    // A one-character text moves its UTF-16 code, which wraps at 16 bits through the char16_t
    // cast: "A" with 2 steps gives "C", and with -1 steps the unsigned sum truncates to 64, giving
    // "@".
    if (const QString *text = value.textPtr(); text && text->size() == 1)
        return ScriptValue(QString(QChar(char16_t(text->at(0).unicode() + quint64(steps)))));
    // Unsigned addition avoids signed overflow, so the maximum Int64 plus 1 gives the minimum
    // Int64. Text of any other length goes through toInt.
    return ScriptValue(qint64(quint64(value.toInt()) + quint64(steps)));
}

// Dec's steps back, as steps forward; the lowest Int64 has no opposite.
qint64 opposite(qint64 steps)
{
    // Negating the minimum Int64 would overflow, so this value goes to beyondIntegers with its
    // magnitude instead.
    if (steps == std::numeric_limits<qint64>::min())
        ScriptValue::beyondIntegers(QStringLiteral("9223372036854775808"));
    return -steps;
}

// The set a holds with value added or removed; sets are arrays of distinct values.
ScriptValue changedSet(const ScriptValue &set, const ScriptValue &value, bool include)
{
    // Builds a new array rather than changing the old one, which other values may share.
    auto result = std::make_shared<ScriptArray>(0, 0, Type::Empty);
    bool present = false;
    for (const ScriptValue &item : set.toList()) {
        const bool same = ScriptOperators::test(ScriptOperator::Equal, item, value);
        present = present || same;
        // An excluded value is dropped wherever it occurs. An included one is kept, and appended
        // only when no item already equals it: {1,2} with 3 gives {1,2,3}, with 2 stays {1,2}, and
        // excluding 2 gives {1}.
        if (!same || include)
            result->append(item);
    }
    if (include && !present)
        result->append(value);
    return ScriptValue(std::move(result));
}

} // namespace

void ScriptStandardLibrary::install(ScriptRegistry &registry, const ScriptFormatting::Settings &format, const Sink &showMessage,
                                    const Sink &write)
{
    // Each constant is registered under the given name with a fixed value.
    auto constant = [&](const char *name, const ScriptValue &value) { registry.addConstant(QLatin1String(name), value); };

    constant("True", ScriptValue(true));
    constant("False", ScriptValue(false));
    constant("nil", ScriptValue::nil());
    constant("Nothing", ScriptValue::nil());
    constant("Null", ScriptValue::null());
    constant("Unassigned", ScriptValue());
    constant("Empty", ScriptValue());
    constant("rfReplaceAll", ScriptValue(1));
    constant("rfIgnoreCase", ScriptValue(2));
    constant("ffGeneral", ScriptValue(0));
    constant("ffExponent", ScriptValue(1));
    constant("ffFixed", ScriptValue(2));
    constant("ffNumber", ScriptValue(3));
    constant("ffCurrency", ScriptValue(4));
    constant("MaxInt", ScriptValue(2147483647));
    constant("sLineBreak", ScriptValue(QStringLiteral("\r\n")));
    constant("vbCrLf", ScriptValue(QStringLiteral("\r\n")));
    constant("vbNewLine", ScriptValue(QStringLiteral("\r\n")));
    constant("vbCr", ScriptValue(QStringLiteral("\r")));
    constant("vbLf", ScriptValue(QStringLiteral("\n")));
    constant("vbTab", ScriptValue(QStringLiteral("\t")));
    constant("vbNullString", ScriptValue(QString()));
    constant("vbBinaryCompare", ScriptValue(0));
    constant("vbTextCompare", ScriptValue(1));
    constant("vbGeneralDate", ScriptValue(0));
    constant("vbLongDate", ScriptValue(1));
    constant("vbShortDate", ScriptValue(2));
    constant("vbLongTime", ScriptValue(3));
    constant("vbShortTime", ScriptValue(4));
    constant("vbOKOnly", ScriptValue(0));
    constant("vbOKCancel", ScriptValue(1));
    constant("vbYesNoCancel", ScriptValue(3));
    constant("vbYesNo", ScriptValue(4));
    constant("vbOK", ScriptValue(1));
    constant("vbCancel", ScriptValue(2));
    constant("vbYes", ScriptValue(6));
    constant("vbNo", ScriptValue(7));
    constant("vbSunday", ScriptValue(1));
    constant("vbMonday", ScriptValue(2));

    ScriptTextFunctions::install(registry, format);
    ScriptDateFunctions::install(registry);
    ScriptMathFunctions::install(registry);

    // variants and objects
    registry.addFunction("Assigned", 1, 1, [](Args &a) {
        // An object value is assigned when its pointer is non-null; any other value when it is
        // neither empty nor null.
        if (a[0].type() == Type::Object)
            return ScriptValue(a[0].toObject() != nullptr);
        return ScriptValue(!a[0].isEmpty() && !a[0].isNull());
    });
    registry.addFunction("VarIsNull", 1, 1, [](Args &a) { return ScriptValue(a[0].isNull()); });
    registry.addFunction("VarIsEmpty", 1, 1, [](Args &a) { return ScriptValue(a[0].isEmpty()); });
    registry.addFunction("VarIsClear", 1, 1, [](Args &a) { return ScriptValue(a[0].isEmpty()); });
    registry.addFunction("VarToStr", 1, 1, [](Args &a) { return ScriptValue(a[0].isNull() ? QString() : a[0].toText()); });
    // The default replaces both null and empty, whereas VarToStr turns only null into an empty
    // string.
    registry.addFunction("VarToStrDef", 2, 2, [](Args &a) { return a[0].isNull() || a[0].isEmpty() ? ScriptValue(a[1].toText()) : ScriptValue(a[0].toText()); });
    // Without a third argument, a false condition yields empty.
    registry.addFunction("IfThen", 2, 3, [](Args &a) { return a[0].toBool() ? a[1] : (a.size() > 2 ? a[2] : ScriptValue()); });

    // changed in place
    registry.addFunction("Inc", 1, 2, [](Args &a) {
        // The step defaults to 1 and may be negative.
        a[0] = moved(a[0], a.size() > 1 ? a[1].toInt() : 1);
        return ScriptValue();
    }, 1u);
    registry.addFunction("Dec", 1, 2, [](Args &a) {
        // Dec moves by the negated step, so Dec(x, n) equals Inc(x, -n), except when n is the
        // minimum Int64.
        a[0] = moved(a[0], opposite(a.size() > 1 ? a[1].toInt() : 1));
        return ScriptValue();
    }, 1u);
    registry.addFunction("Include", 2, 2, [](Args &a) {
        a[0] = changedSet(a[0], a[1], true);
        return ScriptValue();
    }, 1u);
    registry.addFunction("Exclude", 2, 2, [](Args &a) {
        a[0] = changedSet(a[0], a[1], false);
        return ScriptValue();
    }, 1u);
    // SetLength(array, n [, m...]): each further count sizes the arrays inside.
    registry.addFunction("SetLength", 2, -1, [](Args &a) {
        std::vector<qint64> counts;
        for (qsizetype i = 1; i < a.size(); ++i)
            counts.push_back(std::max<qint64>(a[i].toInt(), 0));
        // A text is padded with spaces or cut to the first count, and further counts are ignored:
        // "abc" with 5 gives "abc  ", with 2 gives "ab".
        if (a[0].isText()) {
            ScriptValue::checkTextLength(counts.front());
            a[0] = a[0].toText().leftJustified(qsizetype(counts.front()), QLatin1Char(' '), true);
            return ScriptValue();
        }
        // Any value that is not an array is replaced by an empty array before it is sized.
        if (!a[0].toArray())
            a[0] = ScriptValue(std::make_shared<ScriptArray>(0, 0, Type::Empty));
        // Resizes the array at this level, then makes each element an array and sizes it with the
        // next count, so SetLength(a, 2, 3) gives two arrays of three elements each.
        std::function<void(ScriptArray &, size_t)> size = [&](ScriptArray &array, size_t level) {
            array.resize(counts[level]);
            if (level + 1 >= counts.size())
                return;
            for (qint64 i = 0; i < array.count(); ++i) {
                // Elements are addressed from the array's low bound, not from zero.
                const qint64 index = qint64(quint64(array.low()) + quint64(i));
                if (!array.at(index).toArray())
                    array.set(index, ScriptValue(std::make_shared<ScriptArray>(0, 0, Type::Empty)));
                size(*array.at(index).toArray(), level + 1);
            }
        };
        // The element total is checked before any array is resized, so a failing call leaves the
        // variable as it was.
        qint64 total = 1;
        for (qint64 count : counts) {
            // By division: the product of counts from the script may not fit in 64 bits.
            if (count > ScriptArray::kMaxCount / total)
                throw ScriptRuntimeError(ScriptMessages::tr("Array too large (more than %1 elements)").arg(ScriptArray::kMaxCount),
                                         QStringLiteral("EOutOfMemory"));
            // A zero count adds no factor, so it cannot hide a large count later in the list.
            // Counts 3 and 4 give a total of 12.
            total *= std::max<qint64>(count, 1);
            if (total > ScriptArray::kMaxCount)
                throw ScriptRuntimeError(ScriptMessages::tr("Array too large (more than %1 elements)").arg(ScriptArray::kMaxCount),
                                         QStringLiteral("EOutOfMemory"));
        }
        size(*a[0].toArray(), 0);
        return ScriptValue();
    }, 1u);
    registry.addFunction("High", 1, 1, [](Args &a) {
        if (const ScriptArray *array = a[0].toArray())
            return ScriptValue(array->high());
        // For a text, High is its length, matching Low's 1 for text.
        return ScriptValue(qint64(a[0].toText().size()));
    });
    registry.addFunction("Low", 1, 1, [](Args &a) {
        if (const ScriptArray *array = a[0].toArray())
            return ScriptValue(array->low());
        return ScriptValue(qint64(1));
    });

    // messages and output
    registry.addFunction("ShowMessage", 1, 1, [showMessage](Args &a) {
        showMessage(a[0].toText());
        return ScriptValue();
    });
    // The function keeps the address of format, so those settings must outlive every call made
    // through the registry.
    const ScriptFormatting::Settings *settings = &format;
    registry.addFunction("ShowMessageFmt", 2, 2, [showMessage, settings](Args &a) {
        showMessage(ScriptFormatting::format(a[0].toText(), a[1].toList(), *settings));
        return ScriptValue();
    });
    // Only the prompt is shown; any further arguments do not affect the result, which is always 1.
    registry.addFunction("MsgBox", 1, 3, [showMessage](Args &a) {
        showMessage(a[0].toText());
        return ScriptValue(1);
    });
    // WriteLn and Print both end the output with a newline, while Write does not.
    registry.addFunction("WriteLn", 0, -1, [write](Args &a) {
        write(joinedText(a) + QLatin1Char('\n'));
        return ScriptValue();
    });
    registry.addFunction("Write", 0, -1, [write](Args &a) {
        write(joinedText(a));
        return ScriptValue();
    });
    registry.addFunction("Print", 0, -1, [write](Args &a) {
        write(joinedText(a) + QLatin1Char('\n'));
        return ScriptValue();
    });
    // Raises an EAbort error, which ends the script unless a handler catches it.
    registry.addFunction("Abort", 0, 0, [](Args &) -> ScriptValue { throw ScriptRuntimeError(ScriptMessages::tr("Operation aborted"), QStringLiteral("EAbort")); });
    registry.addFunction("Beep", 0, 0, [](Args &) { return ScriptValue(); });

    // The Basic functions are installed last, after every function above.
    ScriptBasicFunctions::install(registry, format);
}
