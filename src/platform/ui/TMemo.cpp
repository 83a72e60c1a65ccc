#include "TMemo.h"

#include "TField.h"
#include "TFieldLink.h"

TMemo::TMemo(QWidget *parent)
    : QPlainTextEdit(parent),
      m_link(new TFieldLink(
          this,
          [this](TField *field) {
              m_showing = true;
              setPlainText(field ? field->AsString() : QString());
              m_showing = false;
          },
          [this](TField *field) { field->setAsString(toPlainText()); }))
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_link->setModified();
    });
}

TDataSource *TMemo::DataSource() const
{
    return m_link->DataSource();
}

void TMemo::setDataSource(TDataSource *dataSource)
{
    m_link->setDataSource(dataSource);
}

QString TMemo::DataField() const
{
    return m_link->DataField();
}

void TMemo::setDataField(const QString &dataField)
{
    m_link->setDataField(dataField);
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    keyDown(this, event, [this](QKeyEvent *key) { QPlainTextEdit::keyPressEvent(key); });
}

void TMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    m_link->leave();
}
