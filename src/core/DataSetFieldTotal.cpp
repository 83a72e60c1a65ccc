/*
 * A reset of the visible records marks the total stale, and each changed record's before and after
 * values are applied to the running DecimalTotal. Total sums every record again when stale or
 * while the dataset is not browsing, so the record-by-record path only runs between full sums.
 */
#include "DataSetFieldTotal.h"

#include "FieldValue.h"
#include "TDataSet.h"
#include "TField.h"

DataSetFieldTotal::DataSetFieldTotal(TDataSet *dataSet, const QString &fieldName, QObject *parent)
    : QObject(parent), m_dataSet(dataSet), m_fieldName(fieldName)
{
    connect(dataSet, &TDataSet::VisibleRecordsReset, this, [this] { m_stale = true; });
    connect(dataSet, &TDataSet::VisibleRecordChanged, this, &DataSetFieldTotal::change);
}

DecimalTotal DataSetFieldTotal::Total()
{
    // While a record is being edited, its values in the dataset are not posted ones: summed each time.
    const bool editing = m_dataSet && m_dataSet->State() != TDataSet::dsBrowse;
    if (m_stale || editing)
        sumAll();
    // While editing, m_stale stays true after the sum, so change ignores notifications until a
    // Total in browse state sums afresh.
    m_stale = editing;
    return m_total;
}

int DataSetFieldTotal::fieldIndex() const
{
    const TField *field = m_dataSet && m_dataSet->Active() ? m_dataSet->FindField(m_fieldName) : nullptr;
    return field ? field->Index() : -1;
}

void DataSetFieldTotal::change(const QVector<QVariant> *before, const QVector<QVariant> *after)
{
    const int index = fieldIndex();
    if (m_stale || index < 0)
        return;
    const TFieldType type = m_dataSet->Fields()->Fields(index)->DataType();
    const auto amount = [&](const QVector<QVariant> *values, void (DecimalTotal::*apply)(double)) {
        // A null vector, a vector too short for the field, or a null value counts as no amount.
        if (values && index < values->size() && !FieldValue::isNull(values->at(index)))
            (m_total.*apply)(FieldValue::toFloat(type, StoredValue(values->at(index))));
    };
    amount(before, &DecimalTotal::Remove);
    amount(after, &DecimalTotal::Add);
}

void DataSetFieldTotal::sumAll()
{
    // Reset first, so a closed dataset or a missing field leaves an empty total.
    m_total = DecimalTotal();
    const int index = fieldIndex();
    if (index < 0)
        return;
    const TFieldType type = m_dataSet->Fields()->Fields(index)->DataType();
    for (int row = 0; row < m_dataSet->RecordCount(); ++row) {
        const StoredValue value = m_dataSet->storedValueAt(row, index);
        if (!value.isNull())
            m_total.Add(FieldValue::toFloat(type, value));
    }
}
