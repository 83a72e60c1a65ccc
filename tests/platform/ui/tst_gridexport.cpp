/*
 * Tests exporting a data grid to HTML, XML, plain text and SYLK files, and checks each file by
 * reading it back with an outside reader. The reader is a Python script that prints what it found
 * as JSON. ExportFixture builds a dataset, a source and a grid wired in that order, then reorders,
 * retitles and hides columns. Each test exports to a temporary folder and compares the reader's
 * JSON with the texts the grid itself displays. One test checks that an export to a path that
 * cannot be created throws DataError and leaves no file behind.
 */
#include "DataError.h"
#include "TClientDataSet.h"
#include "TDataSource.h"
#include "TwwDataGrid.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A grid over three rows with accents, markup, separators and line breaks in its texts, a number column
// moved to the front, a title of its own and a hidden column.
class ExportFixture {
public:
    // Each field is defined before CreateDataSet, and the rows are appended after it. The grid is
    // only rearranged once it is bound to the source, because the column calls act on the columns
    // KeepFieldColumns produced.
    ExportFixture()
    {
        data.AddFieldDef(QStringLiteral("Nombre"), TFieldType::ftString, 60);
        data.AddFieldDef(QStringLiteral("Importe"), TFieldType::ftFloat);
        data.AddFieldDef(QStringLiteral("Fecha"), TFieldType::ftDate);
        data.AddFieldDef(QStringLiteral("Nota"), TFieldType::ftString, 60);
        data.AddFieldDef(QStringLiteral("Oculto"), TFieldType::ftString, 10);
        data.CreateDataSet();
        // Each list gives one value per field, in the order the fields were defined above, because
        // add() assigns values by position.
        add({QStringLiteral("Peña & <Cía> \"Sur\""), -12.5, QDate(2021, 3, 5), QStringLiteral("a;b\tc\nd"), "x"});
        add({QStringLiteral("ñandú ¿sí? ¡ü! Ångström"), 1234567.25, QVariant(), QStringLiteral("12"), "y"});
        add({QString(), QVariant(), QDate(2020, 12, 31), QStringLiteral("comilla ' y ;;"), "z"});
        source.setDataSet(&data);
        grid.setDataSource(&source);
        grid.KeepFieldColumns();
        // Moves the Importe column from index 1 to index 0, so the visible order becomes Importe,
        // Nombre, Fecha, Nota.
        grid.MoveColumn(1, 0);
        grid.ColumnByFieldName(QStringLiteral("Nota"))->setTitle(QStringLiteral("Descripción"));
        grid.ColumnByFieldName(QStringLiteral("Oculto"))->setVisible(false);
    }

    // The titles and the texts the grid shows, by row, over its visible columns.
    QList<QStringList> shown() const
    {
        // The title row is written out by hand: Nota appears under its new title, and Oculto is
        // left out because it is hidden. The loop below reads exactly 4 model columns, so it must
        // match this row if the fixture's columns change.
        QList<QStringList> rows{{"Importe", "Nombre", "Fecha", "Descripción"}};
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 4; ++column)
                cells << grid.model()->index(row, column).data().toString();
            rows << cells;
        }
        return rows;
    }

    TClientDataSet data;
    TDataSource source;
    TwwDataGrid grid;

private:
    // Appends a record and fills its fields by index, then posts it. A list shorter than the field
    // count leaves the remaining fields unset.
    void add(const QVariantList &values)
    {
        data.Append();
        for (int i = 0; i < values.size(); ++i)
            data.Fields()->Fields(i)->setValue(values.at(i));
        data.Post();
    }
};

// What an independent reader makes of an export file.
QJsonDocument readExport(const QString &reader, const QString &path)
{
    // Runs the read_export.py script with the reader name and the file path. The script lives
    // under the folder named by an environment variable.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        {qEnvironmentVariable("FONDALIA_SOURCE_DIR") + QStringLiteral("/tests/platform/ui/read_export.py"), reader, path});
    // A timeout of 60 s or a nonzero exit only logs stderr. Stdout is still parsed, and output
    // that is not JSON gives a null document, whose empty array makes the comparisons fail.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning() << python.readAllStandardError();
    return QJsonDocument::fromJson(python.readAllStandardOutput());
}

// Turns a JSON array of row arrays into string lists. Any cell that is not a JSON string becomes
// an empty string.
QList<QStringList> texts(const QJsonArray &rows)
{
    QList<QStringList> result;
    for (const QJsonValue &row : rows) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        result << cells;
    }
    return result;
}

// For example, "a;b\tc\nd" becomes "a;b c d". The text and SYLK expectations use this form, which
// matches how those readers report tabs and line breaks.
QString flattened(QString text)
{
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}
}

class GridExportTest : public QObject {
    Q_OBJECT
private slots:
    // Each format, read back by a reader of its own, holds the visible columns in their order under their
    // titles and the texts the grid shows.
    void readBack_data()
    {
        QTest::addColumn<GridExportWriter::Format>("format");
        QTest::addColumn<QString>("reader");
        QTest::newRow("HTML") << GridExportWriter::Format::Html << "html";
        QTest::newRow("XML") << GridExportWriter::Format::Xml << "xml";
        QTest::newRow("text") << GridExportWriter::Format::Text << "text";
    }
    void readBack()
    {
        QFETCH(GridExportWriter::Format, format);
        QFETCH(QString, reader);
        ExportFixture f;
        QTemporaryDir folder;
        // The file name takes its extension from the writer, so each reader receives the extension
        // it expects.
        const QString path = folder.filePath(QStringLiteral("exp.") + GridExportWriter::extension(format));
        f.grid.ExportToFile(format, path);

        QList<QStringList> expected = f.shown();
        const QJsonDocument document = readExport(reader, path);
        QJsonArray rows = document.array();
        // The XML reader returns an object rather than an array. Its "fields" entries must list
        // the field names, Nota included, instead of the titles, while its "rows" are checked
        // against the displayed texts like the other formats.
        if (reader == QLatin1String("xml")) {
            rows = document.object().value(QStringLiteral("rows")).toArray();
            for (const QJsonValue &fields : document.object().value(QStringLiteral("fields")).toArray())
                QCOMPARE(fields.toArray().toVariantList(), QVariantList({"Importe", "Nombre", "Fecha", "Nota"}));
        }
        if (reader == QLatin1String("text")) {
            for (QStringList &row : expected)
                std::transform(row.begin(), row.end(), row.begin(), flattened);
        }
        QCOMPARE(texts(rows), expected);
    }

    // A spreadsheet program opens the SYLK file with numbers as numbers and texts, accents included, as texts.
    void sylkOpensInASpreadsheet()
    {
        // A missing converter makes the test fail instead of being skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("ssconvert")).isEmpty())
            QFAIL("gnumeric's ssconvert is not installed: run scripts/setup.sh");
        ExportFixture f;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("exp.slk"));
        f.grid.ExportToFile(GridExportWriter::Format::Sylk, path);

        const QList<QStringList> shown = f.shown();
        // Indexed by row. Entry 0 falls on the title row and is never read, and row 3's Importe is
        // null, so it is expected as an empty cell.
        const QStringList numbers = {QString(), "-12.5", "1234567.25", QString()};
        QJsonArray expected;
        for (int row = 0; row < shown.size(); ++row) {
            QJsonArray cells;
            for (int column = 0; column < 4; ++column) {
                const QString text = flattened(shown.at(row).at(column));
                // Only the data rows of column 0 (Importe, after the move) are expected as
                // numbers. For example, row 1 gives ["number", "-12.5"]. Every other non-empty
                // cell is expected as flattened text, and every empty cell as ["empty", ""].
                if (row > 0 && column == 0)
                    cells.append(numbers.at(row).isEmpty() ? QJsonArray{"empty", ""} : QJsonArray{"number", numbers.at(row)});
                else
                    cells.append(text.isEmpty() ? QJsonArray{"empty", ""} : QJsonArray{"text", text});
            }
            expected.append(cells);
        }
        QCOMPARE(readExport(QStringLiteral("sylk"), path).array(), expected);
    }

    // Booleans read "Sí" or "No" in the grid, as text or as a check box, and in the files people read; the
    // XML file, which feeds other programs, keeps "True" and "False".
    void booleans_data()
    {
        QTest::addColumn<GridExportWriter::Format>("format");
        QTest::addColumn<QString>("reader");
        // These are the expected words for the rows holding true, false and null. Both columns
        // share each row's value, so every word appears twice.
        QTest::addColumn<QStringList>("words");   // of true, false and null
        QTest::newRow("HTML") << GridExportWriter::Format::Html << "html" << QStringList{"Sí", "No", ""};
        QTest::newRow("text") << GridExportWriter::Format::Text << "text" << QStringList{"Sí", "No", ""};
        QTest::newRow("XML") << GridExportWriter::Format::Xml << "xml" << QStringList{"True", "False", ""};
    }
    void booleans()
    {
        QFETCH(GridExportWriter::Format, format);
        QFETCH(QString, reader);
        QFETCH(QStringList, words);
        TClientDataSet data;
        data.AddFieldDef(QStringLiteral("Activa"), TFieldType::ftBoolean);
        data.AddFieldDef(QStringLiteral("Marcada"), TFieldType::ftBoolean);
        data.CreateDataSet();
        for (const QVariant &value : {QVariant(true), QVariant(false), QVariant()}) {
            data.Append();
            data.FieldByName(QStringLiteral("Activa"))->setValue(value);
            data.FieldByName(QStringLiteral("Marcada"))->setValue(value);
            data.Post();
        }
        TDataSource source;
        source.setDataSet(&data);
        TwwDataGrid grid;
        grid.setDataSource(&source);
        grid.KeepFieldColumns();
        // Only Marcada is shown as a check box, so the two columns cover both ways of displaying a
        // boolean.
        grid.ColumnByFieldName(QStringLiteral("Marcada"))->setControlType(TwwColumn::gdctCheckbox);
        QStringList shown;
        // Reads column 0, Activa, to confirm the grid's own display words before anything is
        // exported.
        for (int row = 0; row < 3; ++row)
            shown << grid.model()->index(row, 0).data().toString();
        QCOMPARE(shown, QStringList({"Sí", "No", ""}));

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("exp.") + GridExportWriter::extension(format));
        grid.ExportToFile(format, path);
        const QJsonDocument document = readExport(reader, path);
        const QJsonArray rows = reader == QLatin1String("xml") ? document.object().value(QStringLiteral("rows")).toArray()
                                                               : document.array();
        QList<QStringList> expected{{"Activa", "Marcada"}};
        for (const QString &word : words)
            expected << QStringList{word, word};
        QCOMPARE(texts(rows), expected);
    }

    // A file that cannot be written is reported and nothing is left behind.
    void unwritableFile()
    {
        ExportFixture f;
        QTemporaryDir folder;
        // Creates a plain file named "archivo". The export path then needs "archivo" to be a
        // folder, which cannot exist while the file does.
        QFile blocker(folder.filePath(QStringLiteral("archivo")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = folder.filePath(QStringLiteral("archivo/exp.html"));
        // The export must throw DataError, and the check below also requires that no partial file
        // remains at the path.
        QVERIFY_THROWS_EXCEPTION(DataError, f.grid.ExportToFile(GridExportWriter::Format::Html, path));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(GridExportTest)
#include "tst_gridexport.moc"
