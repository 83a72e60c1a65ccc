/*
 * Draws the glyph as vectors for every request. paint fits the glyph's 32-unit square into the
 * rect, and scaledPixmap renders into an image at the device pixel ratio, greying disabled icons
 * pixel by pixel.
 */
#include "GlyphIconEngine.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

void GlyphIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    const qreal side = qMin(rect.width(), rect.height());
    painter->save();
    // The square is centred on the shorter side and scaled to it: a 48 × 32 rect gets an 8-unit
    // left offset and scale 1.
    painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
    painter->scale(side / 32.0, side / 32.0);
    if (mode == QIcon::Disabled)
        painter->setOpacity(painter->opacity() * 0.4);
    GlyphPainter::paint(*painter, m_glyph);
    painter->restore();
}

QPixmap GlyphIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap GlyphIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Disabled is drawn as Normal here and greyed below, so paint's opacity cut is not applied
        // twice.
        paint(&painter, image.rect(), mode == QIcon::Disabled ? QIcon::Normal : mode, state);
    }
    if (mode == QIcon::Disabled) {
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(line[x]) * 2 / 5;
                // The image is premultiplied, so grey is scaled by the new alpha over the old one
                // to stay premultiplied.
                const int grey = qGray(line[x]) * alpha / qMax(1, qAlpha(line[x]));
                line[x] = qRgba(grey, grey, grey, alpha);
            }
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}
