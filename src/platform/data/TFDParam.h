/*
 * Holds one query parameter as a name fixed at construction and a QVariant value. The As* setters
 * store the typed value as given, and the As* getters convert whatever is stored through QVariant
 * on each read. TFDQuery creates one per distinct ":name" in its SQL and binds Value by name when
 * it opens or runs.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariant>

// A named parameter (":name") of a query's SQL text.
class TFDParam : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QVariant Value READ Value WRITE setValue)
    Q_PROPERTY(QString AsString READ AsString WRITE setAsString)
    Q_PROPERTY(int AsInteger READ AsInteger WRITE setAsInteger)
    Q_PROPERTY(double AsFloat READ AsFloat WRITE setAsFloat)
    Q_PROPERTY(bool AsBoolean READ AsBoolean WRITE setAsBoolean)
    Q_PROPERTY(QDateTime AsDateTime READ AsDateTime WRITE setAsDateTime)
public:
    TFDParam(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

    QString Name() const { return m_name; }
    QVariant Value() const { return m_value; }
    void setValue(const QVariant &value) { m_value = value; }
    QString AsString() const { return m_value.toString(); }
    void setAsString(const QString &value) { m_value = value; }
    // QVariant::toInt gives 0 when the stored value does not convert, such as text "abc", so
    // AsInteger cannot tell zero from unconvertible.
    int AsInteger() const { return m_value.toInt(); }
    void setAsInteger(int value) { m_value = value; }
    double AsFloat() const { return m_value.toDouble(); }
    void setAsFloat(double value) { m_value = value; }
    bool AsBoolean() const { return m_value.toBool(); }
    void setAsBoolean(bool value) { m_value = value; }
    QDateTime AsDateTime() const { return m_value.toDateTime(); }
    void setAsDateTime(const QDateTime &value) { m_value = value; }
    // A null QVariant binds as SQL NULL.
    Q_INVOKABLE void Clear() { m_value = QVariant(); }

private:
    QString m_name;
    QVariant m_value;
};
