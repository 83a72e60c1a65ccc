/*
 * Summarises a BenchSeries over its runs and formats milliseconds and ratios for the bench tables.
 */
#include "BenchSeries.h"

#include <algorithm>

double BenchSeries::median() const
{
    if (values.isEmpty())
        return 0;
    QList<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype middle = sorted.size() / 2;
    // An odd size takes the middle value and an even size the mean of the two middle values, so
    // {1,2,3,4} gives 2.5.
    return sorted.size() % 2 ? sorted.at(middle) : (sorted.at(middle - 1) + sorted.at(middle)) / 2;
}

double BenchSeries::minimum() const
{
    return values.isEmpty() ? 0 : *std::min_element(values.begin(), values.end());
}

QString milliseconds(double value, int width)
{
    // 9.876 prints as "9.88" and 12.34 as "12.3".
    return QString::number(value, 'f', value < 10 ? 2 : 1).rightJustified(width) + QStringLiteral(" ms");
}

QString ratio(const BenchSeries &work, const BenchSeries &floor)
{
    return floor.median() > 0 ? QString::number(work.median() / floor.median(), 'f', 2) + QLatin1Char('x')
                              : QStringLiteral("-");
}
