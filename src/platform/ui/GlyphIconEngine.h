#pragma once

#include "GlyphPainter.h"

#include <QIconEngine>

// Renders one glyph at whatever size and device pixel ratio an icon is asked for; disabled icons grey.
class GlyphIconEngine : public QIconEngine {
public:
    explicit GlyphIconEngine(TGlyph glyph) : m_glyph(glyph) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine *clone() const override { return new GlyphIconEngine(m_glyph); }
    QString key() const override { return QStringLiteral("GlyphIconEngine"); }

private:
    TGlyph m_glyph;
};
