/*
 * Turns a variant into a stored-form view and back. The constructor sorts the variant into a kind.
 * It copies numbers and Booleans into the view and points at the variant's text, bytes or the
 * variant itself. The conversions read integer and float kinds directly and go through toVariant
 * for the other kinds.
 */
#include "StoredValue.h"

#include "FieldValue.h"

StoredValue::StoredValue(const QVariant &value)
{
    // An invalid variant and a null variant of any type both give a Null view, never Other.
    if (!value.isValid() || value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::Int:
        m_kind = Kind::Integer;
        // An int is widened into m_integer, and toVariant narrows it back to int, so the variant's
        // type survives a round trip.
        m_integer = *static_cast<const int *>(value.constData());
        break;
    case QMetaType::LongLong:
        m_kind = Kind::LargeInt;
        m_integer = *static_cast<const qlonglong *>(value.constData());
        break;
    case QMetaType::Double:
        m_kind = Kind::Float;
        m_float = *static_cast<const double *>(value.constData());
        break;
    case QMetaType::Bool:
        m_kind = Kind::Boolean;
        // A Boolean is kept as 0 or 1 in m_integer, so holdsInteger covers it; toLongLong of true
        // gives 1.
        m_integer = *static_cast<const bool *>(value.constData()) ? 1 : 0;
        break;
    case QMetaType::QString: {
        const auto *text = static_cast<const QString *>(value.constData());
        m_kind = Kind::Text;
        // The view points into the variant's own UTF-16 storage; m_utf8 stays false, so utf16View
        // reads it.
        m_text = reinterpret_cast<const char16_t *>(text->constData());
        m_size = text->size();
        break;
    }
    case QMetaType::QByteArray: {
        const auto *bytes = static_cast<const QByteArray *>(value.constData());
        m_kind = Kind::Bytes;
        m_bytes = bytes->constData();
        m_size = bytes->size();
        break;
    }
    default:
        m_kind = Kind::Other;
        m_other = &value;
        break;
    }
}

QAnyStringView StoredValue::textView() const
{
    if (isUtf8())
        return QUtf8StringView(utf8View());
    return utf16View();
}

bool StoredValue::isIntegral() const
{
    // An Other variant may count as integral by FieldValue's rule, though holdsInteger is false
    // for it and its conversions go through the variant.
    return m_kind == Kind::Integer || m_kind == Kind::LargeInt || (m_kind == Kind::Other && FieldValue::isIntegral(*m_other));
}

bool StoredValue::isFloating() const
{
    return m_kind == Kind::Float || (m_kind == Kind::Other && m_other->typeId() == QMetaType::Float);
}

bool StoredValue::holdsInteger() const
{
    return m_kind == Kind::Integer || m_kind == Kind::LargeInt || m_kind == Kind::Boolean;
}

qlonglong StoredValue::toLongLong() const
{
    // A Null view converts to 0, as a null QVariant does.
    if (isNull())
        return 0;
    if (holdsInteger())
        return m_integer;
    return toVariant().toLongLong();
}

double StoredValue::toDouble() const
{
    if (isNull())
        return 0;
    if (holdsInteger())
        return double(m_integer);
    // Text, Bytes and Other go through toVariant, so a text such as "12" converts as QVariant
    // converts it.
    return m_kind == Kind::Float ? m_float : toVariant().toDouble();
}

bool StoredValue::toBool() const
{
    if (isNull())
        return false;
    if (holdsInteger())
        return m_integer != 0;
    return m_kind == Kind::Float ? m_float != 0 : toVariant().toBool();
}

QString StoredValue::toString() const
{
    // textView picks whichever form, UTF-8 or UTF-16, the text is kept in.
    if (m_kind == Kind::Text)
        return textView().toString();
    return toVariant().toString();
}

QVariant StoredValue::toVariant() const
{
    switch (m_kind) {
    case Kind::Null:
        break;
    case Kind::Integer:
        return QVariant(int(m_integer));
    case Kind::LargeInt:
        return QVariant(qlonglong(m_integer));
    case Kind::Float:
        return QVariant(m_float);
    case Kind::Boolean:
        return QVariant(m_integer != 0);
    case Kind::Text:
        return QVariant(textView().toString());
    case Kind::Bytes:
        return QVariant(QByteArray(m_bytes, m_size));
    case Kind::Other:
        return *m_other;
    }
    // Reached only for Null, which gives an invalid variant.
    return QVariant();
}
