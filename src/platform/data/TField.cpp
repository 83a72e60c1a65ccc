/*
 * Connects one column to its dataset: getters fetch the stored value at this field's column index
 * from the dataset's current record, and FieldValue turns it into the requested type according to
 * the field's type. Setters go the other way. FieldValue converts the input into the stored form,
 * and the dataset receives it together with the field itself, not only its index. No value is kept
 * in the field.
 */
#include "TField.h"

#include "FieldValue.h"
#include "TDataSet.h"

TField::TField(TDataSet *dataSet, int index, const QString &name, TFieldType type, int size, QObject *parent)
    : QObject(parent), m_dataSet(dataSet), m_index(index), m_name(name), m_type(type), m_size(size)
{
}

int TField::DisplayWidth() const
{
    // An explicit width above zero always wins.
    if (m_displayWidth > 0)
        return m_displayWidth;
    // Otherwise a text field of size 30 is 30 wide. A text field of size 0, or any non-text field,
    // gets 10.
    return FieldValue::isText(m_type) && m_size > 0 ? m_size : 10;
}

StoredValue TField::stored() const
{
    return m_dataSet->storedValue(m_index);
}

void TField::store(const QVariant &value)
{
    m_dataSet->setStoredValue(this, value);
}

QVariant TField::Value() const
{
    return FieldValue::toVariant(m_type, stored());
}

QString TField::AsString() const
{
    return FieldValue::toText(m_type, stored());
}

double TField::AsFloat() const
{
    return FieldValue::toFloat(m_type, stored());
}

int TField::AsInteger() const
{
    // The 64-bit value is narrowed by a plain int conversion, so values outside int range do not
    // come through intact; AsLargeInt returns them whole.
    return int(FieldValue::toInteger(m_type, stored()));
}

qlonglong TField::AsLargeInt() const
{
    return FieldValue::toInteger(m_type, stored());
}

bool TField::AsBoolean() const
{
    return FieldValue::toBoolean(m_type, stored());
}

QDateTime TField::AsDateTime() const
{
    return FieldValue::toDateTime(m_type, stored());
}

QByteArray TField::AsBytes() const
{
    const StoredValue value = stored();
    // Stored bytes come back as they are; any other value is converted to its text form and then
    // encoded as UTF-8.
    return value.isBytes() ? value.bytesView().toByteArray() : AsString().toUtf8();
}

bool TField::IsNull() const
{
    return stored().isNull();
}

void TField::setValue(const QVariant &value)
{
    store(FieldValue::fromVariant(m_type, value));
}

void TField::setAsString(const QString &text)
{
    store(FieldValue::fromText(m_type, text));
}

// Every typed setter wraps its argument in a QVariant and goes through fromVariant, so it follows
// the same conversion rules as setValue.
void TField::setAsFloat(double value)
{
    store(FieldValue::fromVariant(m_type, value));
}

void TField::setAsInteger(int value)
{
    store(FieldValue::fromVariant(m_type, value));
}

void TField::setAsLargeInt(qlonglong value)
{
    store(FieldValue::fromVariant(m_type, value));
}

void TField::setAsBoolean(bool value)
{
    store(FieldValue::fromVariant(m_type, value));
}

void TField::setAsDateTime(const QDateTime &value)
{
    store(FieldValue::fromVariant(m_type, value));
}

void TField::setAsBytes(const QByteArray &value)
{
    store(FieldValue::fromVariant(m_type, value));
}

void TField::Clear()
{
    // The empty QVariant goes straight to the dataset, skipping FieldValue conversion, and stands
    // for null.
    store(QVariant());
}
