/*
 * Shows colours as swatch icons in a combo box that starts with twenty preset colours. Each item
 * keeps its QColor as item data, so Color reads the current item's data and setColor finds a
 * colour with findData, appending a new swatch when it is missing. ColorChanged follows every
 * change of the current index, whether the user or setColor made it.
 */
#include "TColorComboBox.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr QSize SwatchSize(36, 14);

QIcon swatch(const QColor &color)
{
    QPixmap picture(SwatchSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(0x9e, 0x9e, 0x9e));
    painter.setBrush(color);
    // Shrinking by one pixel keeps the outline's right and bottom edges inside the 36×14 pixmap,
    // because drawRect with a pen covers one pixel more than the rectangle's width and height.
    painter.drawRect(QRect(QPoint(0, 0), SwatchSize - QSize(1, 1)));
    return QIcon(picture);
}
}

TColorComboBox::TColorComboBox(QWidget *parent) : QComboBox(parent)
{
    setIconSize(SwatchSize);
    for (const QRgb rgb : {0x000000u, 0x434343u, 0x808080u, 0xc0c0c0u, 0xffffffu, 0x800000u, 0xff0000u, 0xff8000u,
                           0xffff00u, 0x808000u, 0x00ff00u, 0x008000u, 0x008080u, 0x00ffffu, 0x0000ffu, 0x000080u,
                           0x800080u, 0xff00ffu, 0x8b4513u, 0xffc0cbu})
        addColor(QColor::fromRgb(rgb));
    connect(this, &QComboBox::currentIndexChanged, this, &TColorComboBox::ColorChanged);
}

QColor TColorComboBox::Color() const
{
    return currentData().value<QColor>();
}

void TColorComboBox::setColor(const QColor &color)
{
    int index = findData(color);
    if (index < 0)
        index = addColor(color);
    setCurrentIndex(index);
}

int TColorComboBox::addColor(const QColor &color)
{
    addItem(swatch(color), QString(), color);
    const int index = count() - 1;
    // The tooltip is the hex name, with alpha only for a colour that is not opaque: #ff0000 for
    // opaque red, #80ff0000 at alpha 128.
    setItemData(index, color.name(color.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb), Qt::ToolTipRole);
    return index;
}
