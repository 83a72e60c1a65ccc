/*
 * Opens and closes a popup holding a content widget from a trailing button on the edit; the
 * popup's visibility is the dropped-down state, and subclasses hook in through prepareDropDown
 * before opening and closedUp after any close.
 */
#include "TwwDropDownEdit.h"

#include "GlyphIconEngine.h"
#include "TDropDownPopup.h"

#include <QAction>

TwwDropDownEdit::TwwDropDownEdit(QWidget *content, TGlyph buttonGlyph, QWidget *parent)
    : TwwCustomEdit(parent), m_popup(new TDropDownPopup(content, this))
{
    QAction *button = addAction(QIcon(new GlyphIconEngine(buttonGlyph)), QLineEdit::TrailingPosition);
    connect(button, &QAction::triggered, this, [this] {
        setFocus();
        DroppedDown() ? CloseUp() : DropDown();
    });
    connect(m_popup, &TDropDownPopup::closed, this, [this] { closedUp(); });
}

bool TwwDropDownEdit::DroppedDown() const
{
    return m_popup->isVisible();
}

void TwwDropDownEdit::DropDown()
{
    // prepareDropDown runs first on every call, even when the edit is hidden or the drop-down is
    // already open.
    if (prepareDropDown() && isVisible() && !DroppedDown())
        m_popup->popup();
}

void TwwDropDownEdit::CloseUp()
{
    m_popup->hide();
}

void TwwDropDownEdit::picked()
{
    markModified();
    CloseUp();
    setFocus();
}
