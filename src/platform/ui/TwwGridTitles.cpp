/*
 * Draws each header section normally, then hands it to the after-draw hook.
 */
#include "TwwGridTitles.h"

#include <QPainter>

void TwwGridTitles::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (m_afterDraw && rect.isValid())
        m_afterDraw(painter, rect, logicalIndex);
}
