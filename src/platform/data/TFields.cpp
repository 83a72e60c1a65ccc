#include "TFields.h"

#include "DataError.h"
#include "TField.h"

TField *TFields::Fields(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throw DataError(QStringLiteral("Índice de campo fuera de rango: %1").arg(index));
    return m_fields.at(index);
}

TField *TFields::FindField(const QString &name) const
{
    const int index = IndexOf(name);
    return index >= 0 ? m_fields.at(index) : nullptr;
}

TField *TFields::FieldByName(const QString &name) const
{
    TField *field = FindField(name);
    if (!field)
        throw DataError(QStringLiteral("Campo '%1' no encontrado").arg(name));
    return field;
}

int TFields::IndexOf(const QString &name) const
{
    // The name as written is the usual case, and the cheapest to compare.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i)->FieldName() == name)
            return i;
    }
    const QString wanted = name.trimmed();
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i)->FieldName().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TFields::clear()
{
    // Later, so that a control still holding a field reads null instead of freed memory.
    for (TField *field : std::as_const(m_fields))
        field->deleteLater();
    m_fields.clear();
}
