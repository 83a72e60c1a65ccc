#pragma once

#include "GlyphPainter.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSize>

// A named list of square images of one size, drawn from glyphs. Controls refer to a list and an index.
class TImageList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    TImageList(const QString &name, int size, const QList<TGlyph> &glyphs, QObject *owner);

    int Count() const { return int(m_icons.size()); }
    QSize size() const { return QSize(m_size, m_size); }
    QIcon icon(int index) const;   // a null icon when index is out of range

private:
    int m_size;
    QList<QIcon> m_icons;
};
