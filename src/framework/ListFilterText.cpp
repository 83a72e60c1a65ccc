/*
 * Writes a filter text from a field, an operator position and a typed value, and reads such a text
 * back. build takes the operator from Operators() and brackets a name that is not a plain word. It
 * then quotes the value, wraps it for LIKE, or reduces it to a plain number, depending on the
 * field's kind. read takes the longest field name and the longest operator at the start, then
 * unquotes the value and undoes the LIKE wrapping and escapes that build adds.
 */
#include "ListFilterText.h"

#include "DataError.h"
#include "LikePattern.h"

#include <QRegularExpression>

namespace {
const QString LikeOperator = QStringLiteral(" LIKE ");
const QString EscapeClause = QStringLiteral(" ESCAPE '\\'");

bool quoted(TFieldType type)
{
    return type == TFieldType::ftString || type == TFieldType::ftMemo || type == TFieldType::ftDate
           || type == TFieldType::ftDateTime;
}

QString writtenName(const QString &name)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QStringList keywords = {"AND", "OR", "NOT", "LIKE", "IN", "IS", "NULL", "TRUE", "FALSE", "ESCAPE"};
    // A name stays bare only when it is a plain word and no keyword of the filter language,
    // compared without case: Importe stays, while "Fecha alta" or "Like" become [Fecha alta] and
    // [Like].
    if (word.match(name).hasMatch() && !keywords.contains(name, Qt::CaseInsensitive))
        return name;
    // A ']' inside the name would close the brackets early, so such a field cannot be written at
    // all.
    if (name.contains(QLatin1Char(']')))
        throw DataError(QStringLiteral("No se puede filtrar por el campo %1.").arg(name));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// A Boolean's typed value: sí, si, s or i give "1", no, n or o give "0"; other words in lower case.
QString booleanValue(const QString &value)
{
    QString lower = value.toLower();
    if (lower.isEmpty())
        return lower;
    if (QStringLiteral("sisísÍ").contains(lower))
        lower = QStringLiteral("1");
    if (QStringLiteral("no").contains(lower.toLower()))
        lower = QStringLiteral("0");
    return lower;
}

// The value as a number of the filter language, or an empty text when it is none.
QString plainNumber(const QString &value)
{
    // An optional minus, digits and at most one decimal part after a point or comma: "12,5"
    // becomes "12.5", while "1e5", "12." or "1.000,5" give an empty text.
    static const QRegularExpression number(QStringLiteral("^-?\\d+([.,]\\d+)?$"));
    const QString trimmed = value.trimmed();
    if (!number.match(trimmed).hasMatch())
        return QString();
    return QString(trimmed).replace(QLatin1Char(','), QLatin1Char('.'));
}

// The text of a quoted literal at the start of text (after its opening quote), and where it ends.
QString literal(const QString &text, qsizetype *end)
{
    QString value;
    // Index 0 is the opening quote. A doubled quote adds one quote and skips its pair; *end is
    // left just past the closing quote, or at the size when none closes. For 'O''Neil' ESCAPE the
    // value is O'Neil and *end is 9.
    qsizetype i = 1;
    for (; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\'')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\'')) {
                value += QLatin1Char('\'');
                ++i;
                continue;
            }
            ++i;
            break;
        }
        value += text.at(i);
    }
    *end = i;
    return value;
}
}

const QStringList &ListFilterText::OperatorWords()
{
    static const QStringList words = {QStringLiteral("igual"),         QStringLiteral("mayor"),
                                      QStringLiteral("menor"),         QStringLiteral("mayor o igual"),
                                      QStringLiteral("menor o igual"), QStringLiteral("distinto"),
                                      QStringLiteral("contiene")};
    return words;
}

const QStringList &ListFilterText::Operators()
{
    static const QStringList operators = {QStringLiteral("="),  QStringLiteral(">"),  QStringLiteral("<"), QStringLiteral(">="),
                                          QStringLiteral("<="), QStringLiteral("<>"), LikeOperator};
    return operators;
}

QString ListFilterText::build(const QString &fieldName, TFieldType type, int operatorIndex, const QString &value)
{
    // An index outside Operators() falls back to the first operator, "=".
    const QString op = Operators().value(operatorIndex, Operators().first());
    const QString name = writtenName(fieldName);
    if (op == LikeOperator) {
        // A pattern is a text whatever the field's kind.
        const QString asWritten = LikePattern::literal(value);
        // The ESCAPE clause is added only when LikePattern::literal changed the value's length.
        const bool escaped = asWritten.size() != value.size();
        const QString pattern = QLatin1Char('%') + asWritten + QLatin1Char('%');
        return name + op + QLatin1Char('\'') + QString(pattern).replace(QLatin1Char('\''), QLatin1String("''"))
               + QLatin1Char('\'') + (escaped ? EscapeClause : QString());
    }
    if (quoted(type))
        return name + op + QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QLatin1String("''"))
               + QLatin1Char('\'');
    // A Boolean is first turned into 1 or 0, so "Sí" gives Activo=1; any other kind must already
    // be a plain number.
    const QString number = plainNumber(type == TFieldType::ftBoolean ? booleanValue(value) : value);
    if (number.isEmpty()) {
        throw DataError(type == TFieldType::ftBoolean
                            ? QStringLiteral("Para filtrar por %1 escriba sí o no.").arg(fieldName)
                            : QStringLiteral("Para filtrar por %1 escriba un número, por ejemplo 100 o 12,5.").arg(fieldName));
    }
    return name + op + number;
}

ListFilterText::Reading ListFilterText::read(const QString &filter, const QStringList &fieldNames)
{
    Reading reading;
    qsizetype nameLength = 0;
    for (int i = 0; i < fieldNames.size(); ++i) {
        // Each name is tried bare and in brackets, and counts only when the filter goes on with =,
        // <, > or a blank. The longest match wins: with Nombre and NombreCorto, the text
        // NombreCorto='x' reads as NombreCorto.
        for (const QString &written : {fieldNames.at(i), QLatin1Char('[') + fieldNames.at(i) + QLatin1Char(']')}) {
            const bool followed = filter.size() > written.size()
                                  && QStringLiteral("=<> ").contains(filter.at(written.size()));
            if (filter.startsWith(written) && followed && written.size() > nameLength) {
                reading.field = i;
                nameLength = written.size();
            }
        }
    }
    const QString rest = filter.mid(nameLength);
    qsizetype operatorLength = 0;
    // The longest operator at the start wins, so ">=" is read over ">". With none, operatorIndex
    // stays 0 and the whole rest is the value.
    for (int i = 0; i < Operators().size(); ++i) {
        if (rest.startsWith(Operators().at(i)) && Operators().at(i).size() > operatorLength) {
            reading.operatorIndex = i;
            operatorLength = Operators().at(i).size();
        }
    }
    QString value = rest.mid(operatorLength);
    const bool like = Operators().at(reading.operatorIndex) == LikeOperator;
    if (value.startsWith(QLatin1Char('\''))) {
        qsizetype end = 0;
        const QString text = literal(value, &end);
        const bool escaped = like && value.mid(end) == EscapeClause;
        value = text;
        if (escaped) {
            QString plain;
            // Drops the first and last characters, which are the wrapping %, and keeps the
            // character after each backslash, so '%50\%%' gives 50%.
            for (qsizetype i = 1; i + 1 < value.size(); ++i) {
                if (value.at(i) == QLatin1Char('\\') && i + 2 < value.size())
                    ++i;
                plain += value.at(i);
            }
            return {reading.field, reading.operatorIndex, plain};
        }
    }
    // An unescaped LIKE value loses every %, both the wrapping ones and any inside it.
    if (like)
        value.remove(QLatin1Char('%'));
    reading.value = value;
    return reading;
}
