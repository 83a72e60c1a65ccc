/*
 * Forwards each binding accessor to the link the control handed over, so the source, field name
 * and current field live only in the link.
 */
#include "TDataControl.h"

#include "TFieldLink.h"

TDataSource *TDataControl::DataSource() const
{
    return m_link->DataSource();
}

void TDataControl::setDataSource(TDataSource *dataSource)
{
    m_link->setDataSource(dataSource);
}

QString TDataControl::DataField() const
{
    return m_link->DataField();
}

void TDataControl::setDataField(const QString &dataField)
{
    m_link->setDataField(dataField);
}

TField *TDataControl::Field() const
{
    return m_link->Field();
}
