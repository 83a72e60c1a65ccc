#pragma once

#include "GlyphPainter.h"
#include "TwwCustomEdit.h"

class TDropDownPopup;

// A data edit with a button at its right end that opens a drop-down holding a content widget.
class TwwDropDownEdit : public TwwCustomEdit {
    Q_OBJECT
public:
    bool DroppedDown() const;
    // Opens the drop-down when the edit is shown and prepareDropDown agrees.
    void DropDown();
    void CloseUp();

protected:
    TwwDropDownEdit(QWidget *content, TGlyph buttonGlyph, QWidget *parent);

    // Gets the content ready; false keeps the drop-down closed.
    virtual bool prepareDropDown() { return true; }
    // Runs after the drop-down closed, however it closed.
    virtual void closedUp() {}
    // The user picked a value into the edit from the content: closes and returns to the edit.
    void picked();

private:
    TDropDownPopup *m_popup;
};
