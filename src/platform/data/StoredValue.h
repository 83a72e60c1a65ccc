#pragma once

#include <QAnyStringView>
#include <QByteArrayView>
#include <QStringView>
#include <QVariant>

// One value of a record in its field kind's stored form (see FieldValue), read where it is kept: texts
// and bytes point into the dataset's records (or into the variant a view was made of) and stay valid
// until the records are replaced or the dataset closes. Integer is an int, LargeInt a qlonglong; Other
// is any variant that none of the kinds holds. A text is kept in UTF-16, or in UTF-8 as read from the
// database.
class StoredValue {
public:
    enum class Kind : quint8 { Null, Integer, LargeInt, Float, Boolean, Text, Bytes, Other };

    StoredValue() = default;
    // A view of a variant in stored form; the variant must outlive the view.
    StoredValue(const QVariant &value);   // NOLINT: implicit, so that variants pass where stored values do

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isBytes() const { return m_kind == Kind::Bytes; }
    bool isBoolean() const { return m_kind == Kind::Boolean; }
    bool isIntegral() const;   // one of the integer types
    bool isFloating() const;   // double or float
    bool isNumeric() const { return isIntegral() || isFloating(); }

    QAnyStringView textView() const;
    // A text kept in UTF-8, and the units of either form (empty for the other form).
    bool isUtf8() const { return isText() && m_utf8; }
    QByteArrayView utf8View() const { return isUtf8() ? QByteArrayView(m_bytes, m_size) : QByteArrayView(); }
    QStringView utf16View() const { return isText() && !m_utf8 ? QStringView(m_text, m_size) : QStringView(); }
    QByteArrayView bytesView() const { return isBytes() ? QByteArrayView(m_bytes, m_size) : QByteArrayView(); }

    // The conversions a QVariant holding the value makes.
    qlonglong toLongLong() const;
    double toDouble() const;
    bool toBool() const;
    QString toString() const;
    // A variant holding the value, of the type the view was made of.
    QVariant toVariant() const;

private:
    friend class RecordStore;

    bool holdsInteger() const;   // in m_integer: an integer or a Boolean

    union {
        qint64 m_integer = 0;
        double m_float;
        const char16_t *m_text;
        const char *m_bytes;
        const QVariant *m_other;
    };
    qsizetype m_size = 0;
    Kind m_kind = Kind::Null;
    bool m_utf8 = false;   // a text in m_bytes
};
