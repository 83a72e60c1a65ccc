/*
 * Ties a control to a field through three data source signals: data and state changes reread the
 * field into the control, and UpdateData writes a pending edit back. m_modified marks a user edit
 * since the last read, and refresh clears it, so any reread drops unsaved typing. m_writing mutes
 * the rereads while the control's own value is written.
 */
#include "TFieldLink.h"

#include "DataError.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "TMessageBox.h"

#include <QWidget>

TFieldLink::TFieldLink(QWidget *control, std::function<void(TField *)> read, std::function<void(TField *)> write)
    : QObject(control), m_control(control), m_read(std::move(read)), m_write(std::move(write))
{
}

void TFieldLink::setDataSource(TDataSource *dataSource)
{
    // Disconnecting the old source first keeps one control from following two sources.
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = dataSource;
    if (dataSource) {
        connect(dataSource, &TDataSource::DataChange, this, [this](TField *field) {
            // A null field means the whole record changed; otherwise only a change to this link's
            // field rereads it.
            if (!m_writing && (!field || field == Field()))
                refresh();
        });
        connect(dataSource, &TDataSource::StateChange, this, [this] {
            // A state change rereads only when there is no field, as after a close, so the control
            // shows empty.
            if (!m_writing && !Field())
                refresh();
        });
        connect(dataSource, &TDataSource::UpdateData, this, &TFieldLink::updateRecord);
    }
    refresh();
}

void TFieldLink::setDataField(const QString &dataField)
{
    m_dataField = dataField;
    refresh();
}

TField *TFieldLink::Field() const
{
    TDataSet *dataSet = m_dataSource ? m_dataSource->DataSet() : nullptr;
    return dataSet && dataSet->Active() && !m_dataField.isEmpty() ? dataSet->FindField(m_dataField) : nullptr;
}

void TFieldLink::refresh()
{
    m_modified = false;
    m_read(Field());
}

void TFieldLink::updateRecord()
{
    TField *field = Field();
    if (!m_modified || !field)
        return;
    m_writing = true;
    try {
        // A browsing dataset is put into edit first, so that the write is accepted. Each exit path
        // clears m_writing again.
        if (field->DataSet()->State() == TDataSet::dsBrowse)
            field->DataSet()->Edit();
        m_write(field);
    } catch (const DataError &error) {
        m_writing = false;
        throw DataError(QStringLiteral("«%1»: %2").arg(field->DisplayLabel(), error.message()));
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    // Rereading after the write shows the value as the field now holds it and clears the pending
    // flag.
    refresh();
}

void TFieldLink::leave()
{
    // Left because its window closes: the close decides what becomes of the record.
    if (m_control->window()->isHidden())
        return;
    try {
        updateRecord();
    } catch (const DataError &error) {
        TMessageBox::error(m_control, error.message());
    }
}
