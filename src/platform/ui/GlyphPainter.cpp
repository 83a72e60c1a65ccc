/*
 * Paints each glyph with antialiased vector shapes in a 32 × 32 unit square whose top-left is the
 * origin; the caller scales and places the square. Small helpers build paths (rect, circle,
 * polygon) and draw them filled (fill) or stroked (line) in a fixed palette, and composite helpers
 * such as page, calendar and arrowArc are shared by several glyphs. paint saves the painter's
 * state first and restores it last, so a glyph's transforms, clip, font, pen and brush do not
 * reach the caller.
 */
#include "GlyphPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
const QColor Ink(0x37, 0x47, 0x4F);
const QColor Paper(0xFF, 0xFF, 0xFF);
const QColor Blue(0x1E, 0x88, 0xE5);
const QColor DarkBlue(0x15, 0x65, 0xC0);
const QColor LightBlue(0xBB, 0xDE, 0xFB);
const QColor Green(0x43, 0xA0, 0x47);
const QColor Red(0xE5, 0x39, 0x35);
const QColor DarkRed(0xB7, 0x1C, 0x1C);
const QColor Orange(0xFB, 0x8C, 0x00);
const QColor Yellow(0xFF, 0xC1, 0x07);
const QColor Teal(0x00, 0x89, 0x7B);
const QColor Slate(0x54, 0x6E, 0x7A);
const QColor Silver(0xCF, 0xD8, 0xDC);

QPen pen(const QColor &color, qreal width)
{
    // Round caps and joins give strokes rounded ends and corners.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void fill(QPainter &p, const QPainterPath &path, const QColor &color, const QColor &outline = QColor(),
          qreal width = 1.5)
{
    // The default, invalid QColor means no outline; a given outline is stroked centred on the
    // path's edge, half its width outside.
    p.setPen(outline.isValid() ? pen(outline, width) : Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

QPainterPath rect(qreal x, qreal y, qreal w, qreal h, qreal radius = 0)
{
    QPainterPath path;
    // Radius 0 gives square corners; radii are in units, not percentages.
    path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    return path;
}

QPainterPath circle(qreal cx, qreal cy, qreal r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // Closing joins the last point to the first, so an outline pen strokes that edge too.
    path.closeSubpath();
    return path;
}

void line(QPainter &p, const QColor &color, qreal width, std::initializer_list<QPointF> points)
{
    p.setPen(pen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF(QList<QPointF>(points)));
}

// A page with a folded corner and text lines.
void page(QPainter &p, qreal x, qreal y, qreal w, qreal h, int lines)
{
    // The outline cuts a 6-unit corner off the top right; the next line draws the fold along that
    // corner's two inner edges.
    fill(p, polygon({{x, y}, {x + w - 6, y}, {x + w, y + 6}, {x + w, y + h}, {x, y + h}}), Paper, Ink);
    line(p, Ink, 1.5, {{x + w - 6, y}, {x + w - 6, y + 6}, {x + w, y + 6}});
    for (int i = 0; i < lines; ++i) {
        // Lines start 10 units down and 4 apart: with y 3 and four lines they lie at 13, 17, 21
        // and 25. The first is blue, and the last ends 4 units short.
        const qreal ly = y + 10 + i * 4;
        line(p, i == 0 ? Blue : Silver.darker(130), 2, {{x + 4, ly}, {x + w - (i == lines - 1 ? 8 : 4), ly}});
    }
}

// A circular arc with an arrow head at its end; angles in degrees, counter-clockwise from 3 o'clock.
void arrowArc(QPainter &p, QPointF center, qreal r, qreal start, qreal span, const QColor &color, qreal width)
{
    p.setPen(pen(color, width));
    p.setBrush(Qt::NoBrush);
    // QPainter arc angles are in sixteenths of a degree, hence the × 16; positive spans turn
    // counter-clockwise.
    p.drawArc(QRectF(center.x() - r, center.y() - r, 2 * r, 2 * r), int(start * 16), int(span * 16));
    const qreal a = qDegreesToRadians(start + span);
    // Screen y grows downward, so the sine is subtracted to keep angles counter-clockwise.
    const QPointF end(center.x() + r * qCos(a), center.y() - r * qSin(a));
    // The derivative of (cos a, −sin a) is (−sin a, −cos a), the way a counter-clockwise arc
    // travels at its end, so the head points onward.
    const QPointF tangent(-qSin(a), -qCos(a));   // direction of travel
    const QPointF normal(qCos(a), -qSin(a));
    const qreal size = width * 1.4;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The head's tip is 1.2 × size ahead along the tangent and its base reaches size to either
    // side along the radius: with width 3 the base spans 8.4 units.
    p.drawPolygon(QPolygonF({end + tangent * size * 1.2, end + normal * size, end - normal * size}));
}

void calendar(QPainter &p, qreal x, qreal y, qreal size)
{
    // k scales a design drawn for a 22-unit square to size: at size 21 every measure shrinks by
    // 21/22.
    const qreal k = size / 22;
    fill(p, rect(x, y + 3 * k, size, size - 3 * k, 2), Paper, Ink);
    // The sheet starts 3k down, so the two rings (from y to 5k, 6k in from each side) stand above
    // the red band's top edge.
    fill(p, rect(x, y + 3 * k, size, 6 * k, 2), Red);
    line(p, Ink, 2, {{x + 6 * k, y}, {x + 6 * k, y + 5 * k}});
    line(p, Ink, 2, {{x + size - 6 * k, y}, {x + size - 6 * k, y + 5 * k}});
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Nine cells in three rows of three; only the middle one is blue.
            const QColor color = row == 1 && col == 1 ? Blue : Silver.darker(120);
            fill(p, rect(x + (3.5 + col * 5.5) * k, y + (11 + row * 3.7) * k, 3.5 * k, 2.6 * k), color);
        }
    }
}

void gear(QPainter &p)
{
    QPolygonF outline;
    // Each of the 8 teeth spans 45°: the outline steps from the root radius 10.5 at ±15° to the
    // tip radius 14 at ±8° about the tooth's centre, 32 points in all.
    for (int i = 0; i < 8; ++i) {
        const qreal base = i * 45.0;
        for (const auto &[angle, radius] : {std::pair{base - 15.0, 10.5}, {base - 8.0, 14.0}, {base + 8.0, 14.0},
                                            {base + 15.0, 10.5}}) {
            const qreal a = qDegreesToRadians(angle);
            outline << QPointF(16 + radius * qCos(a), 16 - radius * qSin(a));
        }
    }
    QPainterPath path;
    // Odd-even filling makes the inner circle, added to the same path, a hole through the gear.
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(outline);
    path.closeSubpath();
    path.addEllipse(QPointF(16, 16), 4.5, 4.5);
    fill(p, path, Slate);
}

// A letter in the middle of the box.
void letter(QPainter &p, const QString &text, bool bold, bool italic)
{
    QFont font;
    font.setPixelSize(24);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(Ink);
    // The text box spans the whole width, from 1 to 29 down, and the text is centred in it.
    p.drawText(QRectF(0, 1, 32, 28), Qt::AlignCenter, text);
}

// Lines of text; each entry gives the left and right end of one line.
void textLines(QPainter &p, std::initializer_list<std::pair<qreal, qreal>> lines, qreal top = 7, qreal step = 6)
{
    // Lines are 6 units apart from y 7 by default: four entries give lines at 7, 13, 19 and 25.
    qreal y = top;
    for (const auto &[left, right] : lines) {
        line(p, Ink, 2.4, {{left, y}, {right, y}});
        y += step;
    }
}

// A pair of triangles pointing along x: towards the start (-1) or the end (1), with a bar when barred.
void navigation(QPainter &p, int direction, bool barred)
{
    // For −1 the tip is at x 9 and the base at 21; for 1 the tip is at 23 and the base at 11.
    const qreal tip = direction < 0 ? 9 : 23;
    const qreal back = direction < 0 ? 21 : 11;
    fill(p, polygon({{tip, 16}, {back, 8}, {back, 24}}), Blue);
    if (barred) {
        // The bar stands just beyond the tip: x 6 beside a tip at 9, x 26 beside a tip at 23.
        const qreal x = direction < 0 ? 6 : 26;
        line(p, Blue, 3, {{x, 8}, {x, 24}});
    }
}

void star(QPainter &p, QPointF center, qreal outer, qreal inner)
{
    QPolygonF points;
    // Ten points, 36° apart from straight up (90°), alternate the outer and inner radius, giving
    // five arms.
    for (int i = 0; i < 10; ++i) {
        const qreal a = qDegreesToRadians(90.0 + i * 36.0);
        const qreal r = i % 2 == 0 ? outer : inner;
        points << QPointF(center.x() + r * qCos(a), center.y() - r * qSin(a));
    }
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    fill(p, path, Yellow, Orange, 1.2);
}
}

void GlyphPainter::paint(QPainter &p, TGlyph glyph)
{
    p.save();
    // Set after save, so restore also undoes the antialiasing for the caller.
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case TGlyph::Journal:
        fill(p, rect(7, 3, 19, 26, 2), Blue);
        // A darker 4-unit strip along the cover's left edge.
        fill(p, rect(7, 3, 4, 26, 1.5), DarkBlue);
        line(p, Paper, 2, {{14, 11}, {22, 11}});
        line(p, Paper, 2, {{14, 15}, {22, 15}});
        line(p, Paper, 2, {{14, 19}, {19, 19}});
        // A five-point shape from the top edge, notched at its lower end.
        fill(p, polygon({{20, 3}, {24, 3}, {24, 9}, {22, 7.5}, {20, 9}}), Red);
        break;
    case TGlyph::Store:
        fill(p, rect(6, 12, 20, 16), Silver, Ink);
        fill(p, rect(13, 18, 6, 10), Blue);
        fill(p, rect(8.5, 15, 3.5, 3.5), LightBlue);
        fill(p, rect(20, 15, 3.5, 3.5), LightBlue);
        for (int i = 0; i < 4; ++i) {
            const qreal x = 4 + i * 6;
            // Each stripe is a 6 × 6 square with a circle of radius 3 centred on its bottom edge,
            // so it ends in a round lobe; stripes alternate Red and Paper.
            QPainterPath stripe = rect(x, 5, 6, 6);
            stripe.addEllipse(QPointF(x + 3, 11), 3, 3);
            fill(p, stripe, i % 2 == 0 ? Red : Paper);
        }
        line(p, Ink, 1.2, {{4, 5}, {28, 5}});
        break;
    case TGlyph::Tag:
        fill(p, polygon({{17, 4}, {28, 4}, {28, 15}, {15, 28}, {4, 17}}), Orange, Orange.darker(120));
        fill(p, circle(23, 9, 2.2), Paper);
        break;
    case TGlyph::Report:
        page(p, 7, 3, 19, 26, 4);
        break;
    case TGlyph::PieChart:
        p.setPen(pen(Paper, 1));
        p.setBrush(Blue);
        // The blue slice sweeps 200° from 12 o'clock and the orange one the 70° after it; the
        // green quarter from 3 to 12 o'clock is drawn on a rect moved 2.5 right and up, so it
        // stands apart.
        p.drawPie(QRectF(4, 6, 23, 23), 90 * 16, 200 * 16);
        p.setBrush(Orange);
        p.drawPie(QRectF(4, 6, 23, 23), 290 * 16, 70 * 16);
        p.setBrush(Green);
        p.drawPie(QRectF(6.5, 3.5, 23, 23), 0, 90 * 16);
        break;
    case TGlyph::BarChart:
        fill(p, rect(8, 17, 5, 10, 1), Green);
        fill(p, rect(15, 11, 5, 16, 1), Blue);
        fill(p, rect(22, 6, 5, 21, 1), Orange);
        line(p, Ink, 2, {{5, 4}, {5, 27}, {28, 27}});
        break;
    case TGlyph::Gear:
        gear(p);
        break;
    case TGlyph::Bank:
        fill(p, polygon({{3.5, 11}, {16, 4}, {28.5, 11}}), Teal);
        // Four columns 5.5 units apart, under the roof and above the base.
        for (int i = 0; i < 4; ++i)
            fill(p, rect(6.5 + i * 5.5, 12.5, 3.5, 11), Teal);
        fill(p, rect(4, 24.5, 24, 3.5, 1), Teal.darker(120));
        break;
    case TGlyph::ScheduledRepeat:
        calendar(p, 3, 2, 21);
        // A green disc over the calendar's lower right, with a Paper arrow turning 260°
        // counter-clockwise from 100°.
        fill(p, circle(23, 23, 8.5), Green, Paper, 1.5);
        arrowArc(p, QPointF(23, 23), 4.5, 100, 260, Paper, 1.8);
        break;
    case TGlyph::Calculator:
        fill(p, rect(7, 3, 18, 26, 2.5), Slate.darker(130));
        fill(p, rect(10, 6, 12, 6, 1), QColor(0xC5, 0xE1, 0xA5));
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Only the bottom-right key is orange.
                const QColor key = row == 2 && col == 2 ? Orange : Paper;
                fill(p, rect(10 + col * 4.5, 15 + row * 4.5, 3, 3, 0.6), key);
            }
        }
        break;
    case TGlyph::Calendar:
        calendar(p, 5, 4, 22);
        break;
    case TGlyph::Globe: {
        const QPainterPath globe = circle(16, 16, 12);
        fill(p, globe, QColor(0x42, 0xA5, 0xF5), DarkBlue, 1.5);
        // The clip keeps the meridian and parallel lines inside the circle; it is switched off
        // before leaving the case.
        p.setClipPath(globe);
        p.setPen(pen(Paper, 1.3));
        p.setBrush(Qt::NoBrush);
        // An ellipse 5 wide and 12 high draws the curved meridians.
        p.drawEllipse(QPointF(16, 16), 5, 12);
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        p.drawLine(QPointF(4, 10), QPointF(28, 10));
        p.drawLine(QPointF(4, 22), QPointF(28, 22));
        p.setClipping(false);
        break;
    }
    case TGlyph::Envelope:
        fill(p, rect(4, 8, 24, 17, 1.5), QColor(0xE3, 0xF2, 0xFD), DarkBlue);
        line(p, DarkBlue, 1.5, {{4.5, 9}, {16, 18}, {27.5, 9}});
        break;
    case TGlyph::Help: {
        fill(p, circle(16, 16, 12), Blue);
        QPainterPath mark;
        mark.moveTo(12, 12.5);
        // Two curves form the hook of a question mark: over the top from (12, 12.5) to (20, 12.5),
        // then down into the stem at (16, 19).
        mark.cubicTo(12, 8, 20, 8, 20, 12.5);
        mark.cubicTo(20, 15.5, 16, 15.5, 16, 19);
        p.setPen(pen(Paper, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(mark);
        fill(p, circle(16, 23.5, 1.8), Paper);
        break;
    }
    case TGlyph::Lightbulb:
        fill(p, circle(16, 13, 9), Yellow, Orange, 1.2);
        fill(p, rect(12, 20.5, 8, 3), Yellow, Orange, 1.2);
        fill(p, rect(12, 24, 8, 4, 1.5), Slate);
        line(p, Paper, 1.6, {{13, 12}, {15, 15}, {17, 12}, {19, 15}});
        break;
    case TGlyph::Headset:
        p.setPen(pen(Ink, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(6, 5, 20, 20), 0, 180 * 16);
        fill(p, rect(3.5, 14, 6.5, 10, 2.5), Blue);
        fill(p, rect(22, 14, 6.5, 10, 2.5), Blue);
        line(p, Ink, 2, {{25, 24}, {24, 28}, {18, 28.5}});
        fill(p, circle(16.5, 28.5, 1.8), Ink);
        break;
    case TGlyph::Info:
        fill(p, circle(16, 16, 12), Blue);
        fill(p, circle(16, 10, 2), Paper);
        fill(p, rect(14.3, 14, 3.4, 10, 1.2), Paper);
        break;
    case TGlyph::Star:
        star(p, QPointF(16, 17), 13, 5.5);
        break;
    case TGlyph::Plus:
        fill(p, circle(16, 16, 12), Green);
        line(p, Paper, 3.2, {{16, 9.5}, {16, 22.5}});
        line(p, Paper, 3.2, {{9.5, 16}, {22.5, 16}});
        break;
    case TGlyph::Pencil:
        // The pencil is drawn upright around the origin; moving it to the centre and turning it
        // 45° clockwise points its tip to the lower left. restore undoes both.
        p.translate(16, 16);
        p.rotate(45);
        fill(p, rect(-3.5, -11, 7, 16), Orange);
        fill(p, rect(-3.5, -15, 7, 4, 1), QColor(0xEF, 0x9A, 0x9A));
        fill(p, polygon({{-3.5, 5}, {3.5, 5}, {0, 12.5}}), QColor(0xFF, 0xE0, 0xB2));
        fill(p, polygon({{-1.3, 9.8}, {1.3, 9.8}, {0, 12.5}}), Ink);
        break;
    case TGlyph::Trash:
        fill(p, rect(6.5, 7, 19, 3, 1), DarkRed);
        p.setPen(pen(DarkRed, 1.8));
        p.setBrush(Qt::NoBrush);
        // A 6 × 3.5 outline standing on the lid bar.
        p.drawRoundedRect(QRectF(13, 4, 6, 3.5), 1, 1);
        fill(p, polygon({{8.5, 11}, {23.5, 11}, {22, 28}, {10, 28}}), Red);
        line(p, Paper, 1.6, {{13, 14}, {13.3, 25}});
        line(p, Paper, 1.6, {{16, 14}, {16, 25}});
        line(p, Paper, 1.6, {{19, 14}, {18.7, 25}});
        break;
    case TGlyph::Copy:
        fill(p, rect(4, 3, 15, 19, 1), LightBlue, Ink);
        page(p, 12, 10, 16, 19, 3);
        break;
    case TGlyph::Refresh:
        // A 280° arc from 60° leaves an 80° gap on the right, between 340° and 60°; the head ends
        // at 340°.
        arrowArc(p, QPointF(16, 16), 10, 60, 280, Blue, 3.2);
        break;
    case TGlyph::Check:
        line(p, Green, 4.2, {{6, 17}, {13, 24}, {26, 9}});
        break;
    case TGlyph::Select:
        p.setPen(pen(Blue, 2));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(5, 5, 22, 22), 3, 3);
        line(p, Green, 3.2, {{10, 16}, {14.5, 20.5}, {22, 11}});
        break;
    case TGlyph::Export:
        line(p, Ink, 2.5, {{6, 17}, {6, 27}, {26, 27}, {26, 17}});
        line(p, Green, 3.2, {{16, 22}, {16, 5}});
        line(p, Green, 3.2, {{10, 11}, {16, 5}, {22, 11}});
        break;
    case TGlyph::Funnel:
        // A wide top from 4.5 to 27.5 narrows to a stem 5 units wide whose end slants, from 26 on
        // the right to 28.5 on the left.
        fill(p, polygon({{4.5, 6}, {27.5, 6}, {18.5, 17}, {18.5, 26}, {13.5, 28.5}, {13.5, 17}}), Blue, DarkBlue, 1.2);
        break;
    case TGlyph::Columns:
        fill(p, rect(4, 6, 24, 20, 1.5), Paper, Ink);
        fill(p, rect(4, 6, 24, 5, 1.5), Blue);
        line(p, Ink, 1.5, {{12, 6}, {12, 26}});
        line(p, Ink, 1.5, {{20, 6}, {20, 26}});
        break;
    case TGlyph::Magnifier:
        fill(p, circle(13, 13, 8), LightBlue, Ink, 3);
        line(p, Ink, 4.5, {{19.5, 19.5}, {27, 27}});
        break;
    case TGlyph::Printer:
        fill(p, rect(9, 4, 14, 8), Paper, Ink);
        fill(p, rect(4, 11, 24, 11, 2), Slate);
        fill(p, rect(9, 18, 14, 10), Paper, Ink);
        line(p, Silver.darker(130), 1.5, {{12, 22}, {20, 22}});
        line(p, Silver.darker(130), 1.5, {{12, 25}, {18, 25}});
        fill(p, circle(24.5, 14.5, 1.3), Green);
        break;
    case TGlyph::Cross:
        line(p, Red, 4.2, {{8, 8}, {24, 24}});
        line(p, Red, 4.2, {{24, 8}, {8, 24}});
        break;
    case TGlyph::TabClose:
        line(p, Slate, 3.2, {{10, 10}, {22, 22}});
        line(p, Slate, 3.2, {{22, 10}, {10, 22}});
        break;
    case TGlyph::Disk:
        fill(p, rect(5, 5, 22, 22, 2.5), Blue);
        fill(p, rect(10, 5, 12, 8), QColor(0xE3, 0xF2, 0xFD));
        fill(p, rect(17.5, 6.5, 3, 5), DarkBlue);
        fill(p, rect(9, 17, 14, 10, 1), Paper);
        break;
    case TGlyph::Folder:
        fill(p, polygon({{4, 8}, {12.5, 8}, {15, 11}, {28, 11}, {28, 26}, {4, 26}}), QColor(0xFF, 0xA0, 0x00));
        fill(p, rect(4, 14, 24, 12, 1), Yellow);
        break;
    case TGlyph::ArrowDown:
        fill(p, polygon({{8, 11}, {24, 11}, {16, 22}}), Slate);
        break;
    case TGlyph::ArrowUp:
        fill(p, polygon({{8, 21}, {24, 21}, {16, 10}}), Slate);
        break;
    case TGlyph::PaperPlane:
        fill(p, polygon({{4, 15}, {28, 5}, {15, 19}}), QColor(0x64, 0xB5, 0xF6));
        fill(p, polygon({{15, 19}, {28, 5}, {21, 27}}), Blue);
        fill(p, polygon({{15, 19}, {16, 26}, {18.5, 22.5}}), DarkBlue);
        break;
    case TGlyph::ChevronDown:
        line(p, Ink, 2.6, {{10, 13}, {16, 19}, {22, 13}});
        break;
    case TGlyph::Document:
        page(p, 7, 3, 19, 26, 3);
        break;
    case TGlyph::Bold:
        letter(p, QStringLiteral("N"), true, false);
        break;
    case TGlyph::Italic:
        letter(p, QStringLiteral("K"), false, true);
        break;
    case TGlyph::Underline:
        letter(p, QStringLiteral("S"), false, false);
        line(p, Ink, 2.2, {{9, 28}, {23, 28}});
        break;
    case TGlyph::Strikeout:
        letter(p, QStringLiteral("ab"), false, false);
        line(p, Red, 2.2, {{5, 16}, {27, 16}});
        break;
    case TGlyph::AlignLeft:
        // Each entry is a line's left and right end: left alignment keeps left ends at 5, right
        // alignment keeps right ends at 27, and centring shortens both ends.
        textLines(p, {{5, 27}, {5, 19}, {5, 27}, {5, 17}});
        break;
    case TGlyph::AlignCenter:
        textLines(p, {{5, 27}, {10, 22}, {5, 27}, {11, 21}});
        break;
    case TGlyph::AlignRight:
        textLines(p, {{5, 27}, {13, 27}, {5, 27}, {15, 27}});
        break;
    case TGlyph::OrderedList:
    case TGlyph::UnorderedList:
        for (int i = 0; i < 3; ++i) {
            const qreal y = 8 + i * 8;
            // Each line gets a dot in the unordered list and a short upright stroke in the ordered
            // one.
            if (glyph == TGlyph::UnorderedList)
                fill(p, circle(7, y, 2.3), Blue);
            else
                line(p, Blue, 2, {{7, y - 3}, {7, y + 3}});
            line(p, Ink, 2.4, {{12, y}, {27, y}});
        }
        break;
    case TGlyph::IndentLess:
    case TGlyph::IndentMore:
        // The two middle lines start at x 14; the triangle in the gap points right for IndentMore
        // and left for IndentLess.
        textLines(p, {{5, 27}, {14, 27}, {14, 27}, {5, 27}});
        if (glyph == TGlyph::IndentMore)
            fill(p, polygon({{5, 11}, {10, 16}, {5, 21}}), Blue);
        else
            fill(p, polygon({{10, 11}, {5, 16}, {10, 21}}), Blue);
        break;
    case TGlyph::Paste:
        fill(p, rect(5, 5, 18, 23, 2), QColor(0xA1, 0x88, 0x7F), Ink);
        fill(p, rect(10, 3, 8, 5, 1.5), Silver, Ink);
        page(p, 13, 11, 15, 18, 2);
        break;
    case TGlyph::Cut:
        line(p, Ink, 2.2, {{10, 4}, {20, 20}});
        line(p, Ink, 2.2, {{22, 4}, {12, 20}});
        fill(p, circle(10, 24, 4), Paper, Red, 2.2);
        fill(p, circle(22, 24, 4), Paper, Red, 2.2);
        break;
    case TGlyph::Undo:
        arrowArc(p, QPointF(17, 18), 9, 0, 160, Blue, 3);
        break;
    case TGlyph::Paperclip: {
        QPainterPath clip;
        clip.moveTo(20, 10);
        clip.lineTo(20, 23);
        // Negative sweeps turn clockwise on screen: the first arc bends under, from (20, 22) to
        // (10, 22), and the second over the top, from (10, 8) to (24, 8), joining the clip's three
        // straight legs.
        clip.arcTo(QRectF(10, 17, 10, 10), 0, -180);
        clip.lineTo(10, 8);
        clip.arcTo(QRectF(10, 3, 14, 10), 180, -180);
        clip.lineTo(24, 24);
        p.setPen(pen(Slate, 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
        break;
    }
    case TGlyph::Picture:
        fill(p, rect(4, 6, 24, 20, 2), LightBlue, Ink);
        fill(p, polygon({{6, 24}, {13, 14}, {18, 20}, {21, 16}, {26, 24}}), Green);
        fill(p, circle(21, 11, 2.5), Yellow);
        break;
    case TGlyph::Link:
        p.setPen(pen(Blue, 2.6));
        p.setBrush(Qt::NoBrush);
        p.translate(16, 16);
        // Two rounded rings overlapping by 2 units along an axis turned 45° counter-clockwise.
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-13, -4.5, 14, 9), 4.5, 4.5);
        p.drawRoundedRect(QRectF(-1, -4.5, 14, 9), 4.5, 4.5);
        break;
    case TGlyph::Field:
        letter(p, QStringLiteral("[ ]"), true, false);
        break;
    case TGlyph::First:
        navigation(p, -1, true);
        break;
    case TGlyph::Previous:
        navigation(p, -1, false);
        break;
    case TGlyph::Next:
        navigation(p, 1, false);
        break;
    case TGlyph::Last:
        navigation(p, 1, true);
        break;
    }
    p.restore();
}
