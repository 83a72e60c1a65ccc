/*
 * Renders a chart's points as an SVG string. Add stores the points and charges their size to the
 * run's budget. Svg writes the root element and the optional title, then hands the area below top
 * to writeAxisChart for bars and lines, or to writePieChart for pies. Axis charts scale values to
 * the steps chosen by niceStep, with a zero line drawn across; pies draw slices clockwise from the
 * top with a legend to their right. Every text goes through THtValueText::appendEscaped, and each
 * drawing loop calls RunBudget::checkText with the size written so far.
 */
#include "THtChart.h"

#include "THtValueText.h"

#include <QLocale>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
// Pie slices cycle through all ten colours. Bars and lines use the first colour, and negative bars
// the fourth.
const char *const Palette[] = {"#2f6fb0", "#e07b39", "#3c9d5d", "#c2413b", "#8a63b8",
                               "#8c6d46", "#d46aa6", "#6f7b87", "#b5b02e", "#2fa9b5"};
constexpr int PaletteSize = int(sizeof Palette / sizeof Palette[0]);
constexpr double FontSize = 12;
constexpr double TitleHeight = 26;
constexpr double Margin = 10;

// Every coordinate and size gets one decimal, so 12.345 is written as 12.3.
QString num(double value)
{
    return QString::number(value, 'f', 1);
}

// A step of 1, 2 or 5 times a power of ten, at least a fifth of the span from low to high and near it; 1
// when the span is too small to divide. Halves: the span of the largest numbers of both signs is beyond
// doubles, a fifth of it is not.
double niceStep(double low, double high)
{
    // rough is a fifth of the span. For low 0 and high 37, rough is 7.4 and power is 1; 1, 2 and 5
    // are all below 7.4, so the step is 10.
    const double rough = (high / 2 - low / 2) / 2.5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // When rough is zero, small enough to underflow, or not a number, power is not positive and
    // the step falls back to 1.
    if (!(power > 0))
        return 1;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10 * power;
}

void appendText(QString &svg, double x, double y, const QString &anchor, const QString &text, const QString &extra = QString())
{
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"%3\"%4>").arg(num(x), num(y), anchor, extra);
    THtValueText::appendEscaped(svg, text);
    svg += QStringLiteral("</text>");
}
}

THtChart::THtChart(Kind kind, ValueText valueText, QObject *parent)
    : QObject(parent), m_kind(kind), m_valueText(std::move(valueText))
{
}

std::optional<THtChart::Kind> THtChart::kindOf(const QString &name)
{
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("bar"))
        return Bar;
    if (key == QLatin1String("line"))
        return Line;
    if (key == QLatin1String("pie"))
        return Pie;
    return std::nullopt;
}

// Each point costs 48 bytes plus what RunBudget counts for its label, and m_held is resized to the
// running total. A NaN or infinite value is stored as 0, so the scaling and sums stay finite.
void THtChart::Add(const QString &label, double value)
{
    // A point's slot with the list's spare room, and its label.
    constexpr qint64 kPointBytes = 48;
    const qint64 bytes = kPointBytes + RunBudget::textBytes(label);
    RunBudget::trackText(label);
    m_held.resize(m_bytes + bytes);
    m_bytes += bytes;
    m_points.append({label, std::isfinite(value) ? value : 0.0});
}

QString THtChart::valueText(double value) const
{
    // Without a formatter, the value is written as a plain number and Format is ignored.
    return m_valueText ? m_valueText(value, m_format) : QString::number(value);
}

QString THtChart::Svg(int width, int height) const
{
    // Sizes below 120 by 80 are raised to that, so the plot areas keep a usable size.
    const double w = qMax(width, 120);
    const double h = qMax(height, 80);
    // Indexed by Kind, so the order must stay Bar, Line, Pie.
    static const char *const kindNames[] = {"bar", "line", "pie"};
    QString svg;
    svg.reserve(1024 + 256 * m_points.size());
    svg += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart chart-%1\" width=\"%2\" height=\"%3\" "
                          "viewBox=\"0 0 %2 %3\" font-family=\"sans-serif\" font-size=\"%4\">")
               .arg(QLatin1String(kindNames[m_kind]))
               .arg(int(w))
               .arg(int(h))
               .arg(int(FontSize));
    double top = Margin;
    if (!m_title.isEmpty()) {
        appendText(svg, w / 2, Margin + 14, QStringLiteral("middle"), m_title,
                   QStringLiteral(" class=\"title\" font-size=\"15\" font-weight=\"bold\""));
        top += TitleHeight;
    }
    if (m_kind == Pie)
        writePieChart(svg, w, h, top);
    else
        writeAxisChart(svg, w, h, top);
    svg += QStringLiteral("</svg>");
    return svg;
}

void THtChart::writeAxisChart(QString &svg, double width, double height, double top) const
{
    // Starting both at 0 keeps zero inside the range: values 5 and 9 give the range 0 to 9, and no
    // points or all zeros give 0 to 1.
    double low = 0;
    double high = 0;
    for (const Point &point : m_points) {
        low = qMin(low, point.value);
        high = qMax(high, point.value);
    }
    if (high == low)
        high = low + 1;
    // Ticks at first * step, (first + 1) * step ... last * step: the values lie within five steps of zero.
    // Positions are reckoned in steps, as values and spans may be beyond doubles; a tick beyond them has no text.
    const double step = niceStep(low, high);
    const qint64 first = qint64(std::floor(low / step));
    // last is at least first + 1, so the divisor last - first in atSteps is never 0.
    const qint64 last = qMax(qint64(std::ceil(high / step)), first + 1);

    QStringList ticks;
    int longest = 0;
    for (qint64 i = first; i <= last; ++i) {
        const double value = double(i) * step;
        ticks << (std::isfinite(value) ? valueText(value) : QString());
        longest = qMax(longest, int(ticks.last().size()));
    }
    const bool slanted = m_points.size() > 8;
    // The left margin is sized from the longest tick text at about 0.6 of the font size per
    // character, at least 24 px: a 5-character tick gives 36, so left is 10 + 36 + 6 = 52.
    const double left = Margin + qMax(24.0, longest * FontSize * 0.6) + 6;
    // With more than 8 points the labels are slanted and need 56 px below the plot instead of 20.
    const double bottom = height - Margin - (slanted ? 56 : 20);
    const double right = width - Margin;
    const double plotHeight = qMax(10.0, bottom - top);
    // Maps a position counted in steps to a y coordinate, with last at the plot's top and first at
    // its bottom; y converts a value to steps first.
    const auto atSteps = [&](double steps) { return top + (double(last) - steps) / double(last - first) * plotHeight; };
    const auto y = [&](double v) { return atSteps(v / step); };

    svg += QStringLiteral("<g class=\"axis\" stroke=\"#d0d7e0\" stroke-width=\"1\">");
    for (int i = 0; i < ticks.size(); ++i) {
        const double ty = atSteps(double(first + i));
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\"/>").arg(num(left), num(ty), num(right));
    }
    svg += QStringLiteral("</g><g class=\"ticks\" fill=\"#4a5866\">");
    for (int i = 0; i < ticks.size(); ++i)
        appendText(svg, left - 6, atSteps(double(first + i)) + FontSize / 3, QStringLiteral("end"), ticks.at(i));
    svg += QStringLiteral("</g>");
    svg += QStringLiteral("<line class=\"zero\" x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#4a5866\" stroke-width=\"1\"/>")
               .arg(num(left), num(y(0)), num(right));
    if (m_points.isEmpty())
        return;

    // Each point gets an equal slot across the plot, and centre is the slot's midpoint.
    const double slot = (right - left) / m_points.size();
    const auto centre = [&](int i) { return left + slot * (i + 0.5); };
    if (m_kind == Bar) {
        const double barWidth = qMax(1.0, slot * 0.7);
        for (int i = 0; i < m_points.size(); ++i) {
            RunBudget::checkText(svg.size());
            const Point &point = m_points.at(i);
            const double y0 = y(0);
            const double yv = y(point.value);
            // Each bar spans from the zero line to its value; qMin and abs keep the height
            // positive when a negative bar hangs below zero.
            svg += QStringLiteral("<rect class=\"bar\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"><title>")
                       .arg(num(centre(i) - barWidth / 2), num(qMin(y0, yv)), num(barWidth), num(std::abs(yv - y0)),
                            QLatin1String(point.value < 0 ? Palette[3] : Palette[0]));
            THtValueText::appendEscaped(svg, point.label + QStringLiteral(": ") + valueText(point.value));
            svg += QStringLiteral("</title></rect>");
        }
    } else {
        // The line is one polyline. The circles follow as separate elements, so each point can
        // carry its own tooltip.
        svg += QStringLiteral("<polyline class=\"line\" fill=\"none\" stroke=\"%1\" stroke-width=\"2\" points=\"").arg(QLatin1String(Palette[0]));
        for (int i = 0; i < m_points.size(); ++i) {
            RunBudget::checkText(svg.size());
            svg += (i ? QStringLiteral(" ") : QString()) + num(centre(i)) + QLatin1Char(',') + num(y(m_points.at(i).value));
        }
        svg += QStringLiteral("\"/>");
        for (int i = 0; i < m_points.size(); ++i) {
            RunBudget::checkText(svg.size());
            svg += QStringLiteral("<circle class=\"point\" cx=\"%1\" cy=\"%2\" r=\"3.5\" fill=\"%3\"><title>")
                       .arg(num(centre(i)), num(y(m_points.at(i).value)), QLatin1String(Palette[0]));
            THtValueText::appendEscaped(svg, m_points.at(i).label + QStringLiteral(": ") + valueText(m_points.at(i).value));
            svg += QStringLiteral("</title></circle>");
        }
    }
    svg += QStringLiteral("<g class=\"labels\" fill=\"#23364d\">");
    for (int i = 0; i < m_points.size(); ++i) {
        RunBudget::checkText(svg.size());
        // Labels sit 16 px below the plot. Slanted ones are anchored at their end and turned -40
        // degrees about that point, so each ends under its point.
        const double ly = bottom + 16;
        if (slanted)
            appendText(svg, centre(i), ly, QStringLiteral("end"), m_points.at(i).label,
                       QStringLiteral(" transform=\"rotate(-40 %1 %2)\"").arg(num(centre(i)), num(ly)));
        else
            appendText(svg, centre(i), ly, QStringLiteral("middle"), m_points.at(i).label);
    }
    svg += QStringLiteral("</g>");
}

void THtChart::writePieChart(QString &svg, double width, double height, double top) const
{
    // Shares come from absolute values, so -30 and 10 give 75 % and 25 %, while the tooltip still
    // shows -30.
    double total = 0;
    for (const Point &point : m_points)
        total += std::abs(point.value);
    // For width 400, height 300 and no title, top is 10. The minimum of 380 * 0.45 = 171 and 280
    // is 171, so the radius is 85.5.
    const double radius = qMax(10.0, qMin((width - 2 * Margin) * 0.45, height - top - Margin) / 2);
    const double cx = Margin + radius;
    const double cy = top + radius;
    const double legendX = cx + radius + 24;
    int shown = 0;
    // Slices start at the top, -π/2; with SVG's downward y axis, sweep flag 1 draws them
    // clockwise.
    double angle = -M_PI / 2;
    for (int i = 0; i < m_points.size(); ++i) {
        RunBudget::checkText(svg.size());
        const Point &point = m_points.at(i);
        // With no points or an all-zero total nothing is drawn. A zero point is skipped and takes
        // no colour or legend row.
        if (total <= 0 || point.value == 0)
            continue;
        const QString colour = QLatin1String(Palette[shown % PaletteSize]);
        const double share = std::abs(point.value) / total;
        const QString tip = point.label + QStringLiteral(": ") + valueText(point.value)
                            + QStringLiteral(" (%1 %)").arg(QLocale().toString(share * 100, 'f', 1));
        // An arc whose start and end points coincide draws nothing in SVG, so a slice holding
        // nearly all of the total is drawn as a full circle instead.
        if (share >= 0.99999) {
            svg += QStringLiteral("<circle class=\"slice\" cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"><title>")
                       .arg(num(cx), num(cy), num(radius), colour);
        } else {
            const double end = angle + share * 2 * M_PI;
            // The large-arc flag is set for shares over one half, so the arc takes the long way
            // round.
            svg += QStringLiteral("<path class=\"slice\" d=\"M%1,%2 L%3,%4 A%5,%5 0 %6 1 %7,%8 Z\" fill=\"%9\" stroke=\"#ffffff\"><title>")
                       .arg(num(cx), num(cy), num(cx + radius * std::cos(angle)), num(cy + radius * std::sin(angle)),
                            num(radius), QLatin1String(share > 0.5 ? "1" : "0"), num(cx + radius * std::cos(end)),
                            num(cy + radius * std::sin(end)), colour);
            angle = end;
        }
        THtValueText::appendEscaped(svg, tip);
        svg += QStringLiteral("</title>") + QLatin1String(share >= 0.99999 ? "</circle>" : "</path>");

        // Legend rows are 20 px apart and follow the drawn slices only.
        const double ly = top + 4 + shown * (FontSize + 8);
        svg += QStringLiteral("<rect class=\"legend\" x=\"%1\" y=\"%2\" width=\"12\" height=\"12\" fill=\"%3\"/>")
                   .arg(num(legendX), num(ly), colour);
        appendText(svg, legendX + 18, ly + 10, QStringLiteral("start"),
                   point.label + QStringLiteral("  ") + QLocale().toString(share * 100, 'f', 1) + QStringLiteral(" %"));
        ++shown;
    }
}
