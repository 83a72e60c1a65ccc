/*
 * Parses the shared bench command line into row counts, a run count and a user. count reads one
 * row count, which may carry a k or m suffix.
 */
#include "BenchOptions.h"

int BenchOptions::count(const QString &text)
{
    QString number = text.trimmed().toLower();
    int scale = 1;
    if (number.endsWith(QLatin1Char('k')))
        scale = 1000;
    else if (number.endsWith(QLatin1Char('m')))
        scale = 1000000;
    if (scale > 1)
        number.chop(1);
    bool ok = false;
    const int value = number.toInt(&ok);
    // Non-numbers, zero and negative numbers all give 0, as "abc" or "-5" do; "10k" gives 10000
    // and "1m" gives 1000000.
    return ok && value > 0 ? value * scale : 0;
}

BenchOptions BenchOptions::parse(const QStringList &arguments, const QList<int> &defaultRows, int defaultRuns,
                                 QStringList *rest)
{
    BenchOptions options;
    options.rows = defaultRows;
    options.runs = defaultRuns;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--rows") && i + 1 < arguments.size()) {
            // A --rows value replaces the default counts, and any part that count rejects is
            // dropped, so "--rows x" leaves no row counts at all.
            options.rows.clear();
            for (const QString &part : arguments.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (const int rows = count(part))
                    options.rows << rows;
            }
        } else if (argument == QLatin1String("--runs") && i + 1 < arguments.size()) {
            // A run count below one, or one that is not a number, becomes a single run.
            options.runs = qMax(1, arguments.at(++i).toInt());
        } else if (argument == QLatin1String("--user") && i + 1 < arguments.size()) {
            options.user = arguments.at(++i);
        } else if (rest) {
            *rest << argument;
        }
    }
    return options;
}
