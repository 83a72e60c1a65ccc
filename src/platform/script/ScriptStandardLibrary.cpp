#include "ScriptStandardLibrary.h"

#include "ScriptArray.h"
#include "ScriptFormatting.h"
#include "ScriptRegistry.h"
#include "ScriptRuntimeError.h"

#include <cmath>

using Type = ScriptValue::Type;
using Args = QList<ScriptValue>;

namespace {

ScriptRuntimeError convertError(const QString &text, const char *what)
{
    return ScriptRuntimeError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)), QStringLiteral("EConvertError"));
}

qint64 strictInt(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 value = t.startsWith(QLatin1Char('$')) ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    if (!ok)
        throw convertError(text, "integer value");
    return value;
}

QString trimmed(const QString &text, bool left, bool right)
{
    qsizetype begin = 0, end = text.size();
    while (left && begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (right && end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

// Copy(s, index, count) with Delphi's clipping; count < 0 means "to the end".
QString copy(const QString &text, qint64 index, qint64 count)
{
    if (index < 1)
        index = 1;
    if (index > text.size() || count == 0)
        return QString();
    return count < 0 ? text.mid(index - 1) : text.mid(index - 1, qsizetype(std::min<qint64>(count, text.size())));
}

qint64 length(const ScriptValue &value)
{
    if (const ScriptArray *array = value.toArray())
        return array->count();
    if (value.isEmpty() || value.isNull())
        return 0;
    return value.toText().size();
}

double encodeDate(qint64 year, qint64 month, qint64 day)
{
    const QDate date{int(year), int(month), int(day)};
    if (!date.isValid())
        throw ScriptRuntimeError(QStringLiteral("Invalid argument to date encode"), QStringLiteral("EConvertError"));
    return ScriptValue::dateValueOf(QDateTime(date, QTime(0, 0)));
}

double withDate(double dateValue, const QDate &date)
{
    const double fraction = std::fabs(dateValue - std::trunc(dateValue));
    const double day = std::trunc(ScriptValue::dateValueOf(QDateTime(date, QTime(0, 0))));
    return day < 0 ? day - fraction : day + fraction;
}

} // namespace

void ScriptStandardLibrary::install(ScriptRegistry &registry, const std::function<void(const QString &)> &showMessage)
{
    auto add = [&](const char *name, int minArgs, int maxArgs, ScriptHostFunction::Body body, quint32 byRef = 0) {
        registry.addFunction({QString::fromLatin1(name), minArgs, maxArgs, Type::Empty, byRef, std::move(body)});
    };
    auto alias = [&](const char *name, const char *existing) {
        ScriptHostFunction function = registry.function(registry.functionIndex(QString::fromLatin1(existing).toLower()));
        function.name = QString::fromLatin1(name);
        registry.addFunction(function);
    };

    registry.addConstant(QStringLiteral("True"), ScriptValue(true));
    registry.addConstant(QStringLiteral("False"), ScriptValue(false));
    registry.addConstant(QStringLiteral("nil"), ScriptValue::nil());
    registry.addConstant(QStringLiteral("Nothing"), ScriptValue::nil());
    registry.addConstant(QStringLiteral("Null"), ScriptValue::null());
    registry.addConstant(QStringLiteral("Unassigned"), ScriptValue());
    registry.addConstant(QStringLiteral("Empty"), ScriptValue());
    registry.addConstant(QStringLiteral("rfReplaceAll"), ScriptValue(1));
    registry.addConstant(QStringLiteral("rfIgnoreCase"), ScriptValue(2));
    registry.addConstant(QStringLiteral("MaxInt"), ScriptValue(2147483647));
    registry.addConstant(QStringLiteral("sLineBreak"), ScriptValue(QStringLiteral("\r\n")));
    registry.addConstant(QStringLiteral("vbCrLf"), ScriptValue(QStringLiteral("\r\n")));

    // text
    add("IntToStr", 1, 1, [](Args &a) { return ScriptValue(QString::number(a[0].toInt())); });
    add("StrToInt", 1, 1, [](Args &a) { return ScriptValue(strictInt(a[0].toText())); });
    add("StrToIntDef", 2, 2, [](Args &a) {
        try {
            return ScriptValue(strictInt(a[0].toText()));
        } catch (const ScriptRuntimeError &) {
            return ScriptValue(a[1].toInt());
        }
    });
    add("FloatToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptValue(a[0].toFloat()).toText()); });
    add("StrToFloat", 1, 1, [](Args &a) { return ScriptValue(ScriptValue(a[0].toText()).toFloat()); });
    add("StrToFloatDef", 2, 2, [](Args &a) {
        try {
            return ScriptValue(ScriptValue(a[0].toText()).toFloat());
        } catch (const ScriptRuntimeError &) {
            return ScriptValue(a[1].toFloat());
        }
    });
    add("FormatFloat", 2, 2, [](Args &a) { return ScriptValue(ScriptFormatting::formatFloat(a[0].toText(), a[1].toFloat())); });
    add("Format", 2, 2, [](Args &a) { return ScriptValue(ScriptFormatting::format(a[0].toText(), a[1].toList())); });
    add("Copy", 2, 3, [](Args &a) { return ScriptValue(copy(a[0].toText(), a[1].toInt(), a.size() > 2 ? a[2].toInt() : -1)); });
    add("Pos", 2, 3, [](Args &a) {
        const qint64 from = a.size() > 2 ? std::max<qint64>(a[2].toInt(), 1) : 1;
        return ScriptValue(qint64(a[1].toText().indexOf(a[0].toText(), qsizetype(from - 1)) + 1));
    });
    add("Length", 1, 1, [](Args &a) { return ScriptValue(length(a[0])); });
    add("UpperCase", 1, 1, [](Args &a) { return ScriptValue(a[0].toText().toUpper()); });
    add("LowerCase", 1, 1, [](Args &a) { return ScriptValue(a[0].toText().toLower()); });
    add("Trim", 1, 1, [](Args &a) { return ScriptValue(trimmed(a[0].toText(), true, true)); });
    add("TrimLeft", 1, 1, [](Args &a) { return ScriptValue(trimmed(a[0].toText(), true, false)); });
    add("TrimRight", 1, 1, [](Args &a) { return ScriptValue(trimmed(a[0].toText(), false, true)); });
    add("StringReplace", 4, 4, [](Args &a) {
        QString text = a[0].toText();
        const QString from = a[1].toText(), to = a[2].toText();
        int flags = 0;
        for (const ScriptValue &flag : a[3].toList())
            flags |= int(flag.toInt());
        const Qt::CaseSensitivity cs = flags & 2 ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (from.isEmpty())
            return ScriptValue(text);
        if (flags & 1)
            return ScriptValue(text.replace(from, to, cs));
        const qsizetype at = text.indexOf(from, 0, cs);
        return ScriptValue(at < 0 ? text : text.replace(at, from.size(), to));
    });
    add("QuotedStr", 1, 1, [](Args &a) {
        return ScriptValue(QLatin1Char('\'') + a[0].toText().replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\''));
    });
    add("StringOfChar", 2, 2, [](Args &a) {
        const QString c = a[0].toText();
        return ScriptValue(QString(qsizetype(std::max<qint64>(a[1].toInt(), 0)), c.isEmpty() ? QChar(' ') : c.at(0)));
    });
    add("CompareText", 2, 2, [](Args &a) { return ScriptValue(qint64(a[0].toText().compare(a[1].toText(), Qt::CaseInsensitive))); });
    add("CompareStr", 2, 2, [](Args &a) { return ScriptValue(qint64(a[0].toText().compare(a[1].toText()))); });
    add("SameText", 2, 2, [](Args &a) { return ScriptValue(a[0].toText().compare(a[1].toText(), Qt::CaseInsensitive) == 0); });
    add("IntToHex", 2, 2, [](Args &a) {
        return ScriptValue(QString::number(quint64(a[0].toInt()), 16).toUpper().rightJustified(qsizetype(a[1].toInt()), QLatin1Char('0')));
    });
    add("Chr", 1, 1, [](Args &a) { return ScriptValue(QString(QChar(char16_t(a[0].toInt())))); });
    add("Ord", 1, 1, [](Args &a) {
        if (const QString *text = a[0].textPtr())
            return ScriptValue(qint64(text->isEmpty() ? 0 : text->at(0).unicode()));
        return ScriptValue(a[0].toInt());
    });
    add("Delete", 3, 3, [](Args &a) {
        QString text = a[0].toText();
        const qint64 index = a[1].toInt(), count = a[2].toInt();
        if (index >= 1 && index <= text.size() && count > 0)
            text.remove(qsizetype(index - 1), qsizetype(std::min<qint64>(count, text.size())));
        a[0] = text;
        return ScriptValue();
    }, 1u);
    add("Insert", 3, 3, [](Args &a) {
        QString text = a[1].toText();
        const qint64 index = std::clamp<qint64>(a[2].toInt(), 1, text.size() + 1);
        a[1] = text.insert(qsizetype(index - 1), a[0].toText());
        return ScriptValue();
    }, 2u);
    add("Inc", 1, 2, [](Args &a) {
        a[0] = ScriptValue(qint64(quint64(a[0].toInt()) + quint64(a.size() > 1 ? a[1].toInt() : 1)));
        return ScriptValue();
    }, 1u);
    add("Dec", 1, 2, [](Args &a) {
        a[0] = ScriptValue(qint64(quint64(a[0].toInt()) - quint64(a.size() > 1 ? a[1].toInt() : 1)));
        return ScriptValue();
    }, 1u);
    add("SetLength", 2, 2, [](Args &a) {
        const qint64 count = std::max<qint64>(a[1].toInt(), 0);
        if (ScriptArray *array = a[0].toArray()) {
            array->resize(count);
        } else if (a[0].isText()) {
            a[0] = a[0].toText().leftJustified(qsizetype(count), QLatin1Char(' '), true);
        } else {
            auto created = std::make_shared<ScriptArray>(0, count, Type::Empty);
            a[0] = ScriptValue(std::move(created));
        }
        return ScriptValue();
    }, 1u);
    add("High", 1, 1, [](Args &a) {
        if (const ScriptArray *array = a[0].toArray())
            return ScriptValue(array->high());
        return ScriptValue(length(a[0]));
    });
    add("Low", 1, 1, [](Args &a) {
        if (const ScriptArray *array = a[0].toArray())
            return ScriptValue(array->low());
        return ScriptValue(qint64(1));
    });

    // dates
    add("Now", 0, 0, [](Args &) { return ScriptValue::fromDateTime(QDateTime::currentDateTime()); });
    add("Date", 0, 0, [](Args &) { return ScriptValue::fromDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))); });
    add("Time", 0, 0, [](Args &) { return ScriptValue::dateTime(QTime::currentTime().msecsSinceStartOfDay() / 86400000.0); });
    add("FormatDateTime", 2, 2, [](Args &a) { return ScriptValue(ScriptFormatting::formatDateTime(a[0].toText(), a[1].toDateValue())); });
    add("DateToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptFormatting::formatDateTime(QStringLiteral("dd/mm/yyyy"), a[0].toDateValue())); });
    add("TimeToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptFormatting::formatDateTime(QStringLiteral("hh:nn:ss"), a[0].toDateValue())); });
    add("DateTimeToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptFormatting::formatDateTime(QStringLiteral("c"), a[0].toDateValue())); });
    add("StrToDateTime", 1, 1, [](Args &a) { return ScriptValue::dateTime(ScriptValue(a[0].toText()).toDateValue()); });
    add("StrToDate", 1, 1, [](Args &a) { return ScriptValue::dateTime(std::trunc(ScriptValue(a[0].toText()).toDateValue())); });
    add("EncodeDate", 3, 3, [](Args &a) { return ScriptValue::dateTime(encodeDate(a[0].toInt(), a[1].toInt(), a[2].toInt())); });
    add("EncodeTime", 4, 4, [](Args &a) {
        const QTime time{int(a[0].toInt()), int(a[1].toInt()), int(a[2].toInt()), int(a[3].toInt())};
        if (!time.isValid())
            throw ScriptRuntimeError(QStringLiteral("Invalid argument to time encode"), QStringLiteral("EConvertError"));
        return ScriptValue::dateTime(time.msecsSinceStartOfDay() / 86400000.0);
    });
    add("DecodeDate", 4, 4, [](Args &a) {
        const QDate date = a[0].toDateTime().date();
        a[1] = ScriptValue(date.year());
        a[2] = ScriptValue(date.month());
        a[3] = ScriptValue(date.day());
        return ScriptValue();
    }, 2u | 4u | 8u);
    add("DecodeTime", 5, 5, [](Args &a) {
        const QTime time = a[0].toDateTime().time();
        a[1] = ScriptValue(time.hour());
        a[2] = ScriptValue(time.minute());
        a[3] = ScriptValue(time.second());
        a[4] = ScriptValue(time.msec());
        return ScriptValue();
    }, 2u | 4u | 8u | 16u);
    add("IncMonth", 1, 2, [](Args &a) {
        const double value = a[0].toDateValue();
        const QDate date = ScriptValue::dateTimeOf(value).date().addMonths(int(a.size() > 1 ? a[1].toInt() : 1));
        return ScriptValue::dateTime(withDate(value, date));
    });
    add("IncDay", 1, 2, [](Args &a) { return ScriptValue::dateTime(a[0].toDateValue() + double(a.size() > 1 ? a[1].toInt() : 1)); });
    add("DayOfWeek", 1, 1, [](Args &a) { return ScriptValue(a[0].toDateTime().date().dayOfWeek() % 7 + 1); });
    add("YearOf", 1, 1, [](Args &a) { return ScriptValue(a[0].toDateTime().date().year()); });
    add("MonthOf", 1, 1, [](Args &a) { return ScriptValue(a[0].toDateTime().date().month()); });
    add("DayOf", 1, 1, [](Args &a) { return ScriptValue(a[0].toDateTime().date().day()); });

    // numbers
    add("Round", 1, 1, [](Args &a) { return a[0].intPtr() ? a[0] : ScriptValue(qint64(std::nearbyint(a[0].toFloat()))); });
    add("Trunc", 1, 1, [](Args &a) { return a[0].intPtr() ? a[0] : ScriptValue(qint64(std::trunc(a[0].toFloat()))); });
    add("Int", 1, 1, [](Args &a) { return ScriptValue(std::trunc(a[0].toFloat())); });
    add("Frac", 1, 1, [](Args &a) {
        const double x = a[0].toFloat();
        return ScriptValue(x - std::trunc(x));
    });
    add("Abs", 1, 1, [](Args &a) {
        if (const qint64 *i = a[0].intPtr())
            return ScriptValue(*i < 0 ? -*i : *i);
        return ScriptValue(std::fabs(a[0].toFloat()));
    });
    add("Sqrt", 1, 1, [](Args &a) { return ScriptValue(std::sqrt(a[0].toFloat())); });
    add("Sqr", 1, 1, [](Args &a) {
        if (const qint64 *i = a[0].intPtr())
            return ScriptValue(*i * *i);
        const double x = a[0].toFloat();
        return ScriptValue(x * x);
    });
    add("Power", 2, 2, [](Args &a) { return ScriptValue(std::pow(a[0].toFloat(), a[1].toFloat())); });
    add("Max", 2, 2, [](Args &a) { return a[0].toFloat() >= a[1].toFloat() ? a[0] : a[1]; });
    add("Min", 2, 2, [](Args &a) { return a[0].toFloat() <= a[1].toFloat() ? a[0] : a[1]; });

    // variants and objects
    add("Assigned", 1, 1, [](Args &a) {
        if (a[0].type() == Type::Object)
            return ScriptValue(a[0].toObject() != nullptr);
        return ScriptValue(!a[0].isEmpty() && !a[0].isNull());
    });
    add("VarIsNull", 1, 1, [](Args &a) { return ScriptValue(a[0].isNull()); });
    add("VarIsEmpty", 1, 1, [](Args &a) { return ScriptValue(a[0].isEmpty()); });
    add("VarToStr", 1, 1, [](Args &a) { return ScriptValue(a[0].toText()); });
    add("ShowMessage", 1, 1, [showMessage](Args &a) {
        showMessage(a[0].toText());
        return ScriptValue();
    });

    // Basic names
    alias("Len", "Length");
    alias("UCase", "UpperCase");
    alias("LCase", "LowerCase");
    alias("LTrim", "TrimLeft");
    alias("RTrim", "TrimRight");
    alias("CStr", "VarToStr");
    alias("IsNull", "VarIsNull");
    alias("IsEmpty", "VarIsEmpty");
    alias("Asc", "Ord");
    add("Mid", 2, 3, [](Args &a) { return ScriptValue(copy(a[0].toText(), a[1].toInt(), a.size() > 2 ? a[2].toInt() : -1)); });
    add("Left", 2, 2, [](Args &a) { return ScriptValue(a[0].toText().left(qsizetype(std::max<qint64>(a[1].toInt(), 0)))); });
    add("Right", 2, 2, [](Args &a) { return ScriptValue(a[0].toText().right(qsizetype(std::max<qint64>(a[1].toInt(), 0)))); });
    add("InStr", 2, 3, [](Args &a) {
        const bool withStart = a.size() == 3;
        const qint64 start = withStart ? std::max<qint64>(a[0].toInt(), 1) : 1;
        const QString text = a[withStart ? 1 : 0].toText(), part = a[withStart ? 2 : 1].toText();
        return ScriptValue(qint64(text.indexOf(part, qsizetype(start - 1)) + 1));
    });
    add("Replace", 3, 3, [](Args &a) { return ScriptValue(a[0].toText().replace(a[1].toText(), a[2].toText())); });
    add("CInt", 1, 1, [](Args &a) { return ScriptValue(qint64(std::nearbyint(a[0].toFloat()))); });
    alias("CLng", "CInt");
    add("CDbl", 1, 1, [](Args &a) { return ScriptValue(a[0].toFloat()); });
    add("CBool", 1, 1, [](Args &a) { return ScriptValue(a[0].toBool()); });
    add("UBound", 1, 1, [](Args &a) {
        const ScriptArray *array = a[0].toArray();
        return ScriptValue(array ? array->high() : qint64(-1));
    });
    add("LBound", 1, 1, [](Args &a) {
        const ScriptArray *array = a[0].toArray();
        return ScriptValue(array ? array->low() : qint64(0));
    });
    add("MsgBox", 1, 3, [showMessage](Args &a) {
        showMessage(a[0].toText());
        return ScriptValue(1);
    });
}
