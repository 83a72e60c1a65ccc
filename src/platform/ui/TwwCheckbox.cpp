#include "TwwCheckbox.h"

#include "TField.h"
#include "TFieldLink.h"

TwwCheckbox::TwwCheckbox(QWidget *parent)
    : QCheckBox(parent),
      m_link(new TFieldLink(
          this,
          [this](TField *field) {
              if (m_link->DataSource())
                  setChecked(field && field->AsBoolean());
          },
          [this](TField *field) { field->setAsBoolean(isChecked()); }))
{
    connect(this, &QCheckBox::clicked, m_link, &TFieldLink::setModified);
}

TDataSource *TwwCheckbox::DataSource() const
{
    return m_link->DataSource();
}

void TwwCheckbox::setDataSource(TDataSource *dataSource)
{
    m_link->setDataSource(dataSource);
}

QString TwwCheckbox::DataField() const
{
    return m_link->DataField();
}

void TwwCheckbox::setDataField(const QString &dataField)
{
    m_link->setDataField(dataField);
}

void TwwCheckbox::keyPressEvent(QKeyEvent *event)
{
    keyDown(this, event, [this](QKeyEvent *key) { QCheckBox::keyPressEvent(key); });
}

void TwwCheckbox::focusOutEvent(QFocusEvent *event)
{
    QCheckBox::focusOutEvent(event);
    m_link->leave();
}
