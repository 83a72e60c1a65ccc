#pragma once

#include <QList>
#include <QString>

// The timings of one measured thing over several runs; the machine is shared, so the median counts.
struct BenchSeries {
    QString name;
    QList<double> values;   // milliseconds

    double median() const;
    double minimum() const;
};

// "12.3 ms" with the given width of the number.
QString milliseconds(double value, int width = 8);
// work / floor, both medians.
QString ratio(const BenchSeries &work, const BenchSeries &floor);
