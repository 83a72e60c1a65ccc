#pragma once

#include <QList>
#include <QObject>

class TField;

// The fields of a dataset, in column order. Names are compared without regard to case.
class TFields : public QObject {
    Q_OBJECT
    Q_CLASSINFO("DefaultProperty", "Fields")
    Q_PROPERTY(int Count READ Count)
public:
    explicit TFields(QObject *parent = nullptr) : QObject(parent) {}

    int Count() const { return int(m_fields.size()); }
    Q_INVOKABLE TField *Fields(int index) const;   // throws DataError when out of range
    TField *operator[](int index) const { return Fields(index); }
    Q_INVOKABLE TField *FindField(const QString &name) const;     // nullptr when absent
    Q_INVOKABLE TField *FieldByName(const QString &name) const;   // throws DataError when absent
    Q_INVOKABLE int IndexOf(const QString &name) const;           // -1 when absent

    const QList<TField *> &list() const { return m_fields; }
    void add(TField *field) { m_fields.append(field); }
    void clear();   // drops the fields and deletes them later

private:
    QList<TField *> m_fields;
};
