/*
 * Chooses the formatter for a field value by its type, and falls back to the field's own text
 * wherever no format applies.
 */
#include "DisplayText.h"

#include "DateTimeFormat.h"
#include "FieldValue.h"
#include "FloatFormat.h"
#include "TField.h"

std::optional<QString> DisplayText::format(TFieldType type, const QVariant &value, const QString &displayFormat)
{
    if (displayFormat.isEmpty() || !(FieldValue::isNumber(type) || FieldValue::isDate(type)))
        return std::nullopt;
    // Checked after the format test, so a null number or date under a format shows empty, while a
    // null of any other kind yields nothing.
    if (FieldValue::isNull(value))
        return QString();
    if (FieldValue::isNumber(type))
        return FloatFormat::format(displayFormat, value.toDouble());
    return DateTimeFormat::format(displayFormat, value.toDateTime());
}

QString DisplayText::of(const TField *field, const QString &displayFormat)
{
    const QString format = displayFormat.isEmpty() ? field->DisplayFormat() : displayFormat;
    return DisplayText::format(field->DataType(), field->Value(), format).value_or(field->AsString());
}
