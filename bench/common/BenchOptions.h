#pragma once

#include <QList>
#include <QStringList>

// What every bench takes on its command line: --rows N[,N...] (the row counts to measure at, 10k, 100k
// and 1M may be written 10k, 100k, 1m), --runs N (runs of each measurement, whose median counts) and, for
// the benches that load the cloud store, --user NAME (a user an earlier run loaded, reused as it is).
struct BenchOptions {
    QList<int> rows;
    int runs = 5;
    QString user;

    // Unknown arguments are left in rest.
    static BenchOptions parse(const QStringList &arguments, const QList<int> &defaultRows, int defaultRuns,
                              QStringList *rest = nullptr);
    // "10k", "1m" or a plain number; 0 when it is none.
    static int count(const QString &text);
};
