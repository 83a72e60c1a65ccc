/*
 * Builds one icon per glyph, in the glyphs' order, each backed by its own GlyphIconEngine, so
 * index i matches glyph i.
 */
#include "TImageList.h"

#include "GlyphIconEngine.h"

TImageList::TImageList(const QString &name, int size, const QList<TGlyph> &glyphs, QObject *owner)
    : QObject(owner), m_size(size)
{
    setObjectName(name);
    for (const TGlyph glyph : glyphs)
        m_icons.append(QIcon(new GlyphIconEngine(glyph)));
}

QIcon TImageList::icon(int index) const
{
    return m_icons.value(index);
}
