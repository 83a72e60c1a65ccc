/*
 * Parses a seed file line by line into a list of CloudRow values. A bracketed header starts a new
 * row with its partition and row key, and each Column=value line after it adds a column to the row
 * started last. Suffixes on the column name choose how the value is made: @days turns a
 * whole-number offset into a midnight date typed Edm.DateTime, @file reads a file beside the seed
 * file, and :Type keeps the text with that type. Any malformed line throws std::runtime_error
 * naming the file and its 1-based line.
 */
#include "SeedRowsFile.h"

#include "CloudNames.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <stdexcept>

namespace {
[[noreturn]] void fail(const QString &fileName, int line, const QString &what)
{
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(what).toStdString());
}
}

QList<CloudRow> SeedRowsFile::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("No se puede leer %1").arg(fileName).toStdString());
    // Kept so that @file paths resolve against the seed file's folder rather than the process's
    // working directory.
    const QDir folder = QFileInfo(fileName).absoluteDir();
    QList<CloudRow> rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // The brackets are stripped and the rest split on '|': "[a|b|c]" gives three keys and
            // fails, while "[a|]" gives an empty row key and is accepted.
            const QStringList keys = line.mid(1, line.size() - 2).split(QLatin1Char('|'));
            if (keys.size() != 2)
                fail(fileName, n + 1, QStringLiteral("se esperaba [PartitionKey|RowKey]"));
            CloudRow row;
            row.setColumn(CloudNames::PartitionKey, keys.at(0));
            row.setColumn(CloudNames::RowKey, keys.at(1));
            rows << row;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // equals <= 0 rejects both a line with no '=' and one starting with '=', which has no
        // column name; a column line before any header has no row to join.
        if (equals <= 0 || rows.isEmpty())
            fail(fileName, n + 1, QStringLiteral("se esperaba Columna=valor dentro de una fila"));
        QString name = line.left(equals).trimmed();
        // The value is cut from the untrimmed line, so spaces after '=' and at the end stay part
        // of it; only a carriage return left by a CRLF file is dropped.
        QString value = lines.at(n).mid(lines.at(n).indexOf(QLatin1Char('=')) + 1);
        if (value.endsWith(QLatin1Char('\r')))
            value.chop(1);
        QString type;
        if (name.endsWith(QLatin1String("@days"))) {
            name.chop(5);
            bool ok = false;
            const int days = value.trimmed().toInt(&ok);
            if (!ok)
                fail(fileName, n + 1, QStringLiteral("se esperaba un número de días"));
            // An offset of -30 gives the date thirty days before today, written as an ISO date
            // with a midnight UTC time.
            value = QDate::currentDate().addDays(days).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000Z");
            type = QStringLiteral("Edm.DateTime");
        } else if (name.endsWith(QLatin1String("@file"))) {
            name.chop(5);
            QFile valueFile(folder.filePath(value.trimmed()));
            if (!valueFile.open(QIODevice::ReadOnly))
                fail(fileName, n + 1, QStringLiteral("no se puede leer %1").arg(valueFile.fileName()));
            value = QString::fromUtf8(valueFile.readAll());
        } else if (const int colon = name.indexOf(QLatin1Char(':')); colon > 0) {
            type = name.mid(colon + 1);
            name = name.left(colon);
        }
        rows.last().setColumn(name, value, type);
    }
    return rows;
}
