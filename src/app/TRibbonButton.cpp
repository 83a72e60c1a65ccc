/*
 * Paints a ribbon tool button itself. The style draws only the button panel, with text and icon
 * removed; then the icon is centred at the top and the caption is wrapped below it in textRect.
 * sizeHint widens the button in 4-pixel steps from 76 until the caption fits the allowed lines. An
 * optional arrow is drawn at the bottom.
 */
#include "TRibbonButton.h"

#include <QAction>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {
constexpr int MinimumWidth = 76;
constexpr int IconSize = 32;
constexpr int Padding = 4;
// Room around the caption: glyphs drawn on a scaled screen (1.5x) come out a little wider and taller
// than the font's metrics say.
constexpr int TextMargin = 3;
constexpr int TextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
}

TRibbonButton::TRibbonButton(QAction *action, QWidget *parent, int textLines)
    : QToolButton(parent), m_textLines(textLines)
{
    setObjectName(QStringLiteral("Button") + action->objectName());
    setProperty("StyleLookup", QStringLiteral("RibbonSpeedButton"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(IconSize, IconSize));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setDefaultAction(action);
}

QRect TRibbonButton::textRect() const
{
    // The caption starts below the icon and its padding, at 4 + 32 + 4 = 40 pixels.
    const int top = Padding + IconSize + Padding;
    return QRect(Padding, top, width() - 2 * Padding, height() - top - Padding);
}

QSize TRibbonButton::sizeHint() const
{
    // The narrowest width at which every word of the caption fits across and the lines fit down.
    const QFontMetrics metrics = fontMetrics();
    const int linesHeight = m_textLines * metrics.height();
    int width = MinimumWidth;
    // With three lines, a caption that wraps to four at 76 pixels is tried again at 80, 84 and so
    // on, until it takes three lines and no word overflows.
    for (;; width += 4) {
        const int across = width - 2 * Padding - 2 * TextMargin;
        // The bound is ten times taller than needed so word wrap can report the true height, which
        // is then checked against the allowed lines.
        const QRect needed = metrics.boundingRect(QRect(0, 0, across, 10 * linesHeight), TextFlags, text());
        if (needed.width() <= across && needed.height() <= linesHeight)
            break;
    }
    return {width, Padding + IconSize + Padding + linesHeight + TextMargin + Padding};
}

void TRibbonButton::setDropDownArrow(bool shown)
{
    m_arrow = shown;
    update();
}

void TRibbonButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Text and icon are cleared so the style paints only the panel; both are drawn below at fixed
    // positions.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    // The pixmap is taken at the device pixel ratio so the icon stays sharp on scaled screens, and
    // it is greyed when the button is disabled.
    const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatio(), mode);
    painter.drawItemPixmap(QRect((width() - IconSize) / 2, Padding, IconSize, IconSize), Qt::AlignCenter, pixmap);
    painter.drawItemText(textRect(), TextFlags, palette(), isEnabled(), text(), QPalette::ButtonText);
    if (m_arrow) {
        // The arrow points down, with its tip Padding above the bottom edge and a base 8 pixels
        // wide.
        const QPointF tip(width() / 2.0, height() - Padding);
        QPainterPath arrow(tip);
        arrow.lineTo(tip + QPointF(-4, -4));
        arrow.lineTo(tip + QPointF(4, -4));
        arrow.closeSubpath();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(arrow, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    }
}
