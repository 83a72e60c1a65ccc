#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstring>
#include <memory>
#include <vector>

class ScriptArray;
class ScriptRecord;
class ScriptRuntimeError;

// One script value: empty (unassigned), null, 64-bit integer, float, boolean, text, date-time (a day
// count from 1899-12-30 whose fraction is the time of day), object (a guarded QObject pointer; nil is a
// null object), array (a dynamic one shared by reference, a static one copied when assigned) or record
// (copied when assigned).
// Conversions follow variant rules: empty reads as 0, '' or false; text converts to numbers when it
// holds one and raises ScriptRuntimeError otherwise. An object converts to a number that stands for it
// (ScriptObjectHandles), never to its address, and such a number converts back to the object.
class ScriptValue {
public:
    enum class Type { Empty, Null, Integer, Float, Boolean, Text, DateTime, Object, Array, Record };

    ScriptValue() : m_raw(0) {}
    ScriptValue(int v) : m_type(Type::Integer), m_int(v) {}
    ScriptValue(qint64 v) : m_type(Type::Integer), m_int(v) {}
    ScriptValue(double v) : m_type(Type::Float), m_float(v) {}
    ScriptValue(bool v) : m_type(Type::Boolean), m_raw(0) { m_bool = v; }
    ScriptValue(const QString &v) : m_type(Type::Text), m_text(v) {}
    ScriptValue(QString &&v) : m_type(Type::Text), m_text(std::move(v)) {}
    ScriptValue(const char *v) : m_type(Type::Text), m_text(QString::fromUtf8(v)) {}
    ScriptValue(QObject *v) : m_type(Type::Object), m_object(v) {}
    ScriptValue(std::shared_ptr<ScriptArray> v) : m_type(Type::Array), m_array(std::move(v)) {}
    ScriptValue(std::shared_ptr<ScriptRecord> v) : m_type(Type::Record), m_record(std::move(v)) {}
    ScriptValue(const ScriptValue &other)
    {
        if (isTrivial(other.m_type))
            copyRaw(other);
        else
            copyFrom(other);
    }
    ScriptValue(ScriptValue &&other) noexcept
    {
        if (isTrivial(other.m_type))
            copyRaw(other);
        else
            moveFrom(std::move(other));
    }
    ~ScriptValue()
    {
        if (!isTrivial(m_type))
            destroy();
    }
    ScriptValue &operator=(const ScriptValue &other)
    {
        if (isTrivial(m_type) && isTrivial(other.m_type))
            copyRaw(other);
        else if (this != &other)
            assignFrom(other);
        return *this;
    }
    ScriptValue &operator=(ScriptValue &&other) noexcept
    {
        if (isTrivial(m_type) && isTrivial(other.m_type))
            copyRaw(other);
        else if (this != &other)
            assignFrom(std::move(other));
        return *this;
    }

    static ScriptValue null();
    static ScriptValue nil() { return ScriptValue(static_cast<QObject *>(nullptr)); }
    static ScriptValue dateTime(double days);
    static ScriptValue fromDateTime(const QDateTime &value);
    static ScriptValue fromList(const QList<ScriptValue> &items);
    static ScriptValue fromVariant(const QVariant &value);
    // A default value of a declared type: 0, 0.0, false, '', date 0, nil, empty.
    static ScriptValue defaultOf(Type type);

    Type type() const { return m_type; }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Float; }
    bool isText() const { return type() == Type::Text; }

    qint64 toInt() const { return m_type == Type::Integer ? m_int : convertedToInt(); }
    double toFloat() const { return m_type == Type::Float ? m_float : m_type == Type::Integer ? double(m_int) : convertedToFloat(); }
    bool toBool() const { return m_type == Type::Boolean ? m_bool : convertedToBool(); }
    QString toText() const;
    double toDateValue() const;
    QDateTime toDateTime() const;
    QObject *toObject() const;
    ScriptArray *toArray() const;
    ScriptRecord *toRecord() const { return m_type == Type::Record ? m_record.get() : nullptr; }
    QList<ScriptValue> toList() const;
    QVariant toVariant() const;
    // Converts to a declared type; Empty stands for variant and keeps the value as it is.
    ScriptValue convertedTo(Type type) const;

    // Direct access for the interpreter's fast paths.
    const qint64 *intPtr() const { return m_type == Type::Integer ? &m_int : nullptr; }
    QString *textPtr() { return m_type == Type::Text ? &m_text : nullptr; }
    const QString *textPtr() const { return m_type == Type::Text ? &m_text : nullptr; }
    // A record or a static array is copied (unless this value alone holds it), other values are kept as they
    // are: what an assignment stores.
    ScriptValue assignable() const & { return copied(); }
    ScriptValue assignable() &&
    {
        return (m_type == Type::Record || m_type == Type::Array) && !isSoleOwner() ? copied() : std::move(*this);
    }
    // A copy of a record or a static array (depth: how many records and arrays it is in); other values, a
    // dynamic array too, as they are.
    ScriptValue copied(int depth = 0) const;

    // The longest text scripts may build; longer raises ScriptRuntimeError.
    static constexpr qsizetype kMaxTextLength = 16 * 1024 * 1024;
    static void checkTextLength(qsizetype length);
    // The number a text reads as (integer or float), or Empty when it does not read as one.
    static ScriptValue numberInText(const QString &text);
    // The decimal digits of value, with a leading '-' when negative.
    static QString integerText(qint64 value);
    // A number ("1.5", "1,5", "1.234,5") read from text.
    static bool parseNumber(const QString &text, double &value);
    // A whole number held in a float as an integer; ERangeError when it lies beyond 64 bits or is no number.
    static qint64 integerOf(double whole);
    // The ERangeError for a number, written as text, that lies beyond 64 bits.
    [[noreturn]] static void beyondIntegers(const QString &number);
    // The EConvertError for text that does not convert; message holds %1 where the text goes.
    static ScriptRuntimeError convertError(const QString &text, const QString &message);
    // Destroys values without recursing into the arrays and records they alone hold.
    static void dispose(std::vector<ScriptValue> &values) noexcept;

    // Same type and value; objects by identity, arrays by identity.
    bool operator==(const ScriptValue &other) const;

    static QString typeName(Type type);
    static double dateValueOf(const QDateTime &value);
    static QDateTime dateTimeOf(double days);

private:
    static bool isTrivial(Type type) { return type < Type::Text || type == Type::DateTime; }
    bool isSoleOwner() const;
    qint64 convertedToInt() const;
    double convertedToFloat() const;
    bool convertedToBool() const;
    void copyRaw(const ScriptValue &other)
    {
        m_type = other.m_type;
        std::memcpy(&m_raw, &other.m_raw, sizeof m_raw);
    }
    void copyFrom(const ScriptValue &other);
    void assignFrom(const ScriptValue &other);
    void assignFrom(ScriptValue &&other) noexcept;
    void moveFrom(ScriptValue &&other) noexcept;
    void destroy() noexcept;

    Type m_type = Type::Empty;
    union {
        quint64 m_raw;
        qint64 m_int;
        double m_float; // Float and DateTime
        bool m_bool;
        QString m_text;
        QPointer<QObject> m_object;
        std::shared_ptr<ScriptArray> m_array;
        std::shared_ptr<ScriptRecord> m_record;
    };
};

// Moved by copying its bytes: QList<ScriptValue> grows and inserts without calling constructors.
Q_DECLARE_TYPEINFO(ScriptValue, Q_RELOCATABLE_TYPE);
