#include "TwwCheckbox.h"

#include "TField.h"
#include "TFieldLink.h"

TwwCheckbox::TwwCheckbox(QWidget *parent)
    : QCheckBox(parent),
      TDataControl(new TFieldLink(
          this,
          [this](TField *field) {
              if (link()->DataSource())
                  setChecked(shownChecked(field));
          },
          [this](TField *field) {
              if (m_valueUnchecked.isEmpty())
                  field->setAsBoolean(isChecked());
              else
                  field->setAsString(isChecked() ? m_valueChecked : m_valueUnchecked);
          }))
{
    connect(this, &QCheckBox::clicked, link(), &TFieldLink::setModified);
}

bool TwwCheckbox::shownChecked(const TField *field) const
{
    if (!field)
        return false;
    return m_valueUnchecked.isEmpty() ? field->AsBoolean() : field->AsString() != m_valueUnchecked;
}

void TwwCheckbox::setValueChecked(const QString &text)
{
    m_valueChecked = text;
    link()->refresh();
}

void TwwCheckbox::setValueUnchecked(const QString &text)
{
    m_valueUnchecked = text;
    link()->refresh();
}

void TwwCheckbox::keyPressEvent(QKeyEvent *event)
{
    keyDown(this, event, [this](QKeyEvent *key) { QCheckBox::keyPressEvent(key); });
}

void TwwCheckbox::focusOutEvent(QFocusEvent *event)
{
    QCheckBox::focusOutEvent(event);
    link()->leave();
}
