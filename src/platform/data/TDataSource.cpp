/*
 * Passes a dataset's notifications on to linked controls only while enabled. It announces the
 * state and the whole record again whenever the dataset changes, the enabled flag changes, or the
 * dataset is destroyed.
 */
#include "TDataSource.h"

void TDataSource::setDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &TDataSet::DataChanged, this, [this](TField *field) {
            if (m_enabled)
                emit DataChange(field);
        });
        connect(dataSet, &TDataSet::StateChanged, this, [this] {
            if (m_enabled)
                emit StateChange();
        });
        connect(dataSet, &TDataSet::UpdateRecord, this, [this] {
            if (m_enabled)
                emit UpdateData();
        });
        connect(dataSet, &QObject::destroyed, this, [this] { announce(); });
    }
    announce();
}

void TDataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Disabling announces only the state, which State() now reports as inactive; enabling also
    // asks for the whole record.
    emit StateChange();
    if (enabled)
        emit DataChange(nullptr);
}

TDataSet::TDataSetState TDataSource::State() const
{
    return m_dataSet && m_enabled ? m_dataSet->State() : TDataSet::dsInactive;
}

void TDataSource::announce()
{
    if (!m_enabled)
        return;
    emit StateChange();
    emit DataChange(nullptr);
}
