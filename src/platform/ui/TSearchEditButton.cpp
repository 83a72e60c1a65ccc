/*
 * Creates the magnifier action as a child of the edit and docks it at the trailing end. Each
 * trigger goes to OnClick when one is set.
 */
#include "TSearchEditButton.h"

#include "GlyphIconEngine.h"

#include <QLineEdit>

TSearchEditButton::TSearchEditButton(QLineEdit *edit) : QAction(edit)
{
    setIcon(QIcon(new GlyphIconEngine(TGlyph::Magnifier)));
    setToolTip(QStringLiteral("Buscar"));
    edit->addAction(this, QLineEdit::TrailingPosition);
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}
