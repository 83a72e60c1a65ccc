/*
 * Declares a field object that scripts and bindings reach through Qt properties and invokable
 * methods. Its name, type, size, column index and dataset are fixed at construction. Display and
 * edit settings such as label, width, format, visibility and provider flags are plain members with
 * defaults, and they can be changed at any time. Every value accessor reads or writes the
 * dataset's current record through two private helpers, so moving the dataset to another record
 * changes what the same field returns.
 */
#pragma once

#include "FieldType.h"
#include "StoredValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QVariant>

class TDataSet;

// One column of a dataset; its value is the dataset's current record's. Setting a value needs the
// dataset in edit or insert state.
class TField : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant Value READ Value WRITE setValue)
    Q_PROPERTY(QString AsString READ AsString WRITE setAsString)
    Q_PROPERTY(double AsFloat READ AsFloat WRITE setAsFloat)
    Q_PROPERTY(int AsInteger READ AsInteger WRITE setAsInteger)
    Q_PROPERTY(qlonglong AsLargeInt READ AsLargeInt WRITE setAsLargeInt)
    Q_PROPERTY(bool AsBoolean READ AsBoolean WRITE setAsBoolean)
    Q_PROPERTY(QDateTime AsDateTime READ AsDateTime WRITE setAsDateTime)
    Q_PROPERTY(bool IsNull READ IsNull)
    Q_PROPERTY(QString FieldName READ FieldName)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE setDisplayLabel)
    Q_PROPERTY(int DisplayWidth READ DisplayWidth WRITE setDisplayWidth)
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE setDisplayFormat)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool Required READ Required WRITE setRequired)
    Q_PROPERTY(int Size READ Size)
    Q_PROPERTY(int Index READ Index)
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(TProviderFlags ProviderFlags READ ProviderFlags WRITE setProviderFlags)
public:
    // How a field takes part in writing its row elsewhere; kept for whoever writes it.
    enum TProviderFlag { pfInUpdate = 0x1, pfInWhere = 0x2, pfInKey = 0x4 };
    // Declares TProviderFlags as a QFlags combination of the enum values; Q_FLAG below registers
    // it with the meta-object so the ProviderFlags property can carry it.
    Q_DECLARE_FLAGS(TProviderFlags, TProviderFlag)
    Q_FLAG(TProviderFlags)

    TField(TDataSet *dataSet, int index, const QString &name, TFieldType type, int size, QObject *parent);

    TDataSet *DataSet() const { return m_dataSet; }
    QString FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    int Size() const { return m_size; }
    int Index() const { return m_index; }

    // An empty label falls back to the field name, so clearing the label shows the name again.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    // Derived when no width was set; see the definition.
    int DisplayWidth() const;
    void setDisplayWidth(int width) { m_displayWidth = width; }
    QString DisplayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    bool Visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    TProviderFlags ProviderFlags() const { return m_providerFlags; }
    void setProviderFlags(TProviderFlags flags) { m_providerFlags = flags; }

    QVariant Value() const;
    QString AsString() const;
    double AsFloat() const;
    int AsInteger() const;
    qlonglong AsLargeInt() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    // True when the stored value itself is null, whatever the type conversions would produce.
    bool IsNull() const;

    // Each throws DataError when the dataset is not editing or the value does not fit the field.
    void setValue(const QVariant &value);
    // Parses text according to the field type rather than storing it as text.
    void setAsString(const QString &text);
    void setAsFloat(double value);
    void setAsInteger(int value);
    void setAsLargeInt(qlonglong value);
    void setAsBoolean(bool value);
    void setAsDateTime(const QDateTime &value);
    void setAsBytes(const QByteArray &value);
    // Invokable so scripts can call it; it stores null through the same path as the setters.
    Q_INVOKABLE void Clear();

private:
    // The only read path: asks the dataset for the value at m_index in its current record.
    StoredValue stored() const;
    // The only write path: passes the already converted value and this field to the dataset.
    void store(const QVariant &value);

    // Used to reach the current record; the field code shown never deletes it.
    TDataSet *m_dataSet;
    // The column position used to look up this field's value in a record.
    int m_index;
    QString m_name;
    TFieldType m_type;
    int m_size;
    QString m_displayLabel;
    // Zero means no explicit width, so DisplayWidth derives one.
    int m_displayWidth = 0;
    QString m_displayFormat;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    int m_tag = 0;
    // By default the field is in the update and in the WHERE condition, but not in the key.
    TProviderFlags m_providerFlags = TProviderFlags(pfInUpdate | pfInWhere);
};

// Lets TProviderFlag values be combined with | into TProviderFlags outside the class.
Q_DECLARE_OPERATORS_FOR_FLAGS(TField::TProviderFlags)
