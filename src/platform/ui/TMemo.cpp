/*
 * Binds a plain-text edit to a string field. m_showing is set while the link puts field text in,
 * so only user edits mark the link modified, and losing focus hands any pending edit to the link.
 */
#include "TMemo.h"

#include "TField.h"
#include "TFieldLink.h"

TMemo::TMemo(QWidget *parent)
    : QPlainTextEdit(parent),
      TDataControl(new TFieldLink(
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
            link()->setModified();
    });
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    keyDown(this, event, [this](QKeyEvent *key) { QPlainTextEdit::keyPressEvent(key); });
}

void TMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    link()->leave();
}
