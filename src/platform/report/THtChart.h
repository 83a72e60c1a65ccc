#pragma once

#include "RunBudget.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// A chart that a template fills point by point and writes as inline SVG: bars, a line or a pie. Bars
// and lines have a value axis through zero (negative values go below it) with at most 11 ticks, whatever
// the values; a pie shows each value's share of the sum of the absolute values, with a legend. Value texts
// use Format, which the document resolves (a display format name or a pattern). The points count against
// the budget of the run that adds them, and the SVG is no longer than the run's texts may be (RunBudget).
class THtChart : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE setTitle)
    Q_PROPERTY(QString Format READ Format WRITE setFormat)
    Q_PROPERTY(int Count READ Count)
public:
    enum Kind { Bar, Line, Pie };
    using ValueText = std::function<QString(double value, const QString &format)>;

    THtChart(Kind kind, ValueText valueText, QObject *parent = nullptr);
    // "bar", "line" or "pie", without regard to case.
    static std::optional<Kind> kindOf(const QString &name);

    QString Title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString Format() const { return m_format; }
    void setFormat(const QString &format) { m_format = format; }
    int Count() const { return int(m_points.size()); }

    Q_INVOKABLE void Add(const QString &label, double value);
    Q_INVOKABLE QString Svg(int width, int height) const;

private:
    struct Point {
        QString label;
        double value;
    };
    QString valueText(double value) const;
    void writeAxisChart(QString &svg, double width, double height, double top) const;
    void writePieChart(QString &svg, double width, double height, double top) const;

    Kind m_kind;
    ValueText m_valueText;
    QString m_title;
    QString m_format;
    QList<Point> m_points;
    qint64 m_bytes = 0;
    RunBudget::Holding m_held;
};
