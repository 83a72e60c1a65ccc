#pragma once

#include "CloudRow.h"

#include <QList>
#include <QString>

// Reads a seed file of cloud rows:
//   [PartitionKey|RowKey]
//   Column=text            (untyped)
//   Column:Edm.Double=2.0  (typed)
//   Column@file=path       (the text of a file, relative to the seed file's folder)
//   Column@days=-30        (a date: the day of loading plus that many days, typed Edm.DateTime)
// Blank lines and lines starting with "#" are skipped. Throws std::runtime_error with the line on errors.
class SeedRowsFile {
public:
    static QList<CloudRow> read(const QString &fileName);
};
