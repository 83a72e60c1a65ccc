/*
 * Builds the JSON object of one table row: each column except Timestamp becomes a name/value pair,
 * preceded by a "<name>@odata.type" pair when the column has a type. appendValue picks the JSON
 * form from the type. It falls back to appendString whenever the text does not read as that type,
 * so a malformed number is still sent, as a string.
 */
#include "EntityJsonWriter.h"

#include "EdmDouble.h"
#include "TableProperty.h"

#include <cmath>

namespace {

void appendString(QByteArray &json, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    json += '"';
    for (const char c : text.toUtf8()) {
        // Quote and backslash are escaped; every other byte at or above 0x20, including the bytes
        // of UTF-8 multibyte sequences, is copied unchanged.
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            json += "\\u00";
            json += hex[(c >> 4) & 0xf];
            json += hex[c & 0xf];
        } else {
            json += c;
        }
    }
    json += '"';
}

void appendValue(QByteArray &json, const CloudColumn &column)
{
    if (column.type == QLatin1String("Edm.Double")) {
        bool ok = false;
        const double value = EdmDouble::parse(column.value, &ok);
        // NaN and infinities have no JSON number form, so they fall through and go as strings.
        if (ok && std::isfinite(value)) {
            json += EdmDouble::format(value);
            return;
        }
    } else if (column.type == QLatin1String("Edm.Int32")) {
        bool ok = false;
        const int value = column.value.trimmed().toInt(&ok);
        if (ok) {
            json += QByteArray::number(value);
            return;
        }
    } else if (column.type == QLatin1String("Edm.Boolean")) {
        json += column.value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? "true" : "false";
        return;
    }
    appendString(json, column.value);
}

} // namespace

QByteArray EntityJsonWriter::write(const CloudRow &row)
{
    QByteArray json;
    json.reserve(64 * (row.count() + 1));
    json += '{';
    for (const CloudColumn &column : row.columns) {
        if (column.name == TableProperty::Timestamp)
            continue;
        // A size above 1 means a pair already follows the opening brace, so a comma is needed
        // first.
        if (json.size() > 1)
            json += ',';
        if (!column.type.isEmpty()) {
            appendString(json, column.name + QLatin1String("@odata.type"));
            json += ':';
            appendString(json, column.type);
            json += ',';
        }
        appendString(json, column.name);
        json += ':';
        appendValue(json, column);
    }
    json += '}';
    return json;
}
