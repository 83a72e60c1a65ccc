#include "TImageControl.h"

#include "TField.h"
#include "TFieldLink.h"

TImageControl::TImageControl(QWidget *parent)
    : QLabel(parent),
      m_link(new TFieldLink(
          this, [this](TField *field) { showField(field); }, [](TField *) {}))
{
    setScaledContents(true);
}

TDataSource *TImageControl::DataSource() const
{
    return m_link->DataSource();
}

void TImageControl::setDataSource(TDataSource *dataSource)
{
    m_link->setDataSource(dataSource);
}

QString TImageControl::DataField() const
{
    return m_link->DataField();
}

void TImageControl::setDataField(const QString &dataField)
{
    m_link->setDataField(dataField);
}

TField *TImageControl::Field() const
{
    return m_link->Field();
}

void TImageControl::showField(TField *field)
{
    QPixmap picture;
    if (field && !field->IsNull())
        picture.loadFromData(field->AsBytes());
    setPixmap(picture);
    if (OnChange)
        OnChange(this);
}
