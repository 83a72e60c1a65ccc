#include "TwwCustomEdit.h"

#include "DisplayText.h"
#include "FieldValue.h"
#include "FloatFormat.h"
#include "TField.h"
#include "TFieldLink.h"

#include <QKeyEvent>

TwwCustomEdit::TwwCustomEdit(QWidget *parent)
    : QLineEdit(parent),
      m_link(new TFieldLink(this, [this](TField *) { showField(); }, [this](TField *field) { writeField(field); }))
{
    connect(this, &QLineEdit::textEdited, m_link, &TFieldLink::setModified);
}

void TwwCustomEdit::setDisplayFormat(const QString &format)
{
    m_displayFormat = format;
    showField();
}

void TwwCustomEdit::setEditWithDisplayFormat(bool on)
{
    m_editWithDisplayFormat = on;
    showField();
}

TDataSource *TwwCustomEdit::DataSource() const
{
    return m_link->DataSource();
}

void TwwCustomEdit::setDataSource(TDataSource *dataSource)
{
    m_link->setDataSource(dataSource);
}

QString TwwCustomEdit::DataField() const
{
    return m_link->DataField();
}

void TwwCustomEdit::setDataField(const QString &dataField)
{
    m_link->setDataField(dataField);
}

TField *TwwCustomEdit::Field() const
{
    return m_link->Field();
}

void TwwCustomEdit::EndUpdate()
{
    if (m_updateCount > 0 && --m_updateCount == 0)
        showField();
}

void TwwCustomEdit::keyPressEvent(QKeyEvent *event)
{
    keyDown(this, event, [this](QKeyEvent *key) { QLineEdit::keyPressEvent(key); });
}

void TwwCustomEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    showField();
}

void TwwCustomEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_link->leave();
    showField();
}

void TwwCustomEdit::markModified()
{
    m_link->setModified();
}

QString TwwCustomEdit::effectiveFormat() const
{
    const TField *field = Field();
    return m_displayFormat.isEmpty() && field ? field->DisplayFormat() : m_displayFormat;
}

void TwwCustomEdit::writeField(TField *field)
{
    const bool formatted = FieldValue::isNumber(field->DataType()) && !effectiveFormat().isEmpty();
    field->setAsString(formatted ? FloatFormat::unformat(text()) : text());
}

void TwwCustomEdit::showField()
{
    if (m_updateCount > 0 || m_link->isModified() || !m_link->DataSource())
        return;
    const TField *field = Field();
    if (!field)
        setText(QString());
    else if (hasFocus() && !m_editWithDisplayFormat)
        setText(field->AsString());
    else
        setText(shownText(field));
}

QString TwwCustomEdit::shownText(const TField *field) const
{
    return DisplayText::of(field, m_displayFormat);
}
