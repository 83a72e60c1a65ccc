/*
 * Bridges a line edit and a field link: the link calls showField to load the field and writeField
 * to store it. showField leaves the text alone while an update bracket is open, while the user's
 * change is pending, or when no data source is bound. Focus changes switch between the plain and
 * the formatted text, and typing marks the link modified.
 */
#include "TwwCustomEdit.h"

#include "DisplayText.h"
#include "FieldValue.h"
#include "FloatFormat.h"
#include "TField.h"
#include "TFieldLink.h"

#include <QKeyEvent>

TwwCustomEdit::TwwCustomEdit(QWidget *parent)
    : QLineEdit(parent),
      TDataControl(new TFieldLink(
          this, [this](TField *) { showField(); }, [this](TField *field) { writeField(field); }))
{
    connect(this, &QLineEdit::textEdited, link(), &TFieldLink::setModified);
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

void TwwCustomEdit::EndUpdate()
{
    // Calls beyond the matching BeginUpdate are ignored; only the outermost EndUpdate refreshes
    // the text.
    if (m_updateCount > 0 && --m_updateCount == 0)
        showField();
}

void TwwCustomEdit::EnterText(const QString &text)
{
    setText(text);
    markModified();
    // Without a bound field, the text is only marked modified.
    if (Field())
        link()->updateRecord();
}

void TwwCustomEdit::keyPressEvent(QKeyEvent *event)
{
    keyDown(this, event, [this](QKeyEvent *key) { QLineEdit::keyPressEvent(key); });
}

void TwwCustomEdit::focusInEvent(QFocusEvent *event)
{
    // Entered from the keyboard, or with its text selected already, the edit selects its text so that typing
    // replaces it; the plain value shown now (a zero amount's format shows nothing) is selected likewise.
    const Qt::FocusReason reason = event->reason();
    // The selection is checked before the base handler runs, while it still reflects the state
    // before the focus arrived.
    const bool select = (hasSelectedText() && selectedText() == text()) || reason == Qt::TabFocusReason
                        || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QLineEdit::focusInEvent(event);
    // Refreshing after the base handler means hasFocus() is true, so the plain value replaces the
    // formatted one.
    showField();
    if (select)
        selectAll();
}

void TwwCustomEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    link()->leave();
    // Once the focus is gone, the text is shown again under the format.
    showField();
}

void TwwCustomEdit::markModified()
{
    link()->setModified();
}

QString TwwCustomEdit::effectiveFormat() const
{
    const TField *field = Field();
    return m_displayFormat.isEmpty() && field ? field->DisplayFormat() : m_displayFormat;
}

void TwwCustomEdit::writeField(TField *field)
{
    const QString format = effectiveFormat();
    // Fields that are not numbers, and numbers with no format in force, take the text as it
    // stands.
    if (!FieldValue::isNumber(field->DataType()) || format.isEmpty()) {
        field->setAsString(text());
        return;
    }
    // A number reads as its format shows it, or as typed plainly; anything else is refused as typed.
    const std::optional<QString> number = FloatFormat::unformat(text(), format);
    // The typed text is kept and the exception propagates, so the field is not changed.
    if (!number)
        throw FieldValue::unreadable(field->DataType(), text());
    field->setAsString(*number);
}

void TwwCustomEdit::showField()
{
    // An unfinished user change is never overwritten by the field's value.
    if (m_updateCount > 0 || link()->isModified() || !link()->DataSource())
        return;
    const TField *field = Field();
    setText(field ? fieldText(field, hasFocus() && !m_editWithDisplayFormat) : QString());
}

QString TwwCustomEdit::fieldText(const TField *field, bool editing) const
{
    return editing ? field->AsString() : DisplayText::of(field, m_displayFormat);
}
