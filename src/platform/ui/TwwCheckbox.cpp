/*
 * Binds a check box to a field link. Loading sets the box from the field's Boolean value, clicks
 * mark the link modified, and leaving the box hands the write to the link.
 */
#include "TwwCheckbox.h"

#include "TField.h"
#include "TFieldLink.h"

TwwCheckbox::TwwCheckbox(QWidget *parent)
    : QCheckBox(parent),
      TDataControl(new TFieldLink(
          this,
          [this](TField *field) {
              // With no data source bound, the box keeps whatever state it has.
              if (link()->DataSource())
                  setChecked(field && field->AsBoolean());
          },
          [this](TField *field) { field->setAsBoolean(isChecked()); }))
{
    connect(this, &QCheckBox::clicked, link(), &TFieldLink::setModified);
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
