/*
 * Checks the filter text TableFilter produces. equal quotes a value by doubling each single quote,
 * and greaterThan writes a date-time as a UTC datetime literal with milliseconds. textRange gives
 * a half-open range with ge and lt, and andAlso joins two filters with "and".
 */
#include "TableFilter.h"

#include <QtTest>

class TestTableFilter : public QObject {
    Q_OBJECT

private slots:
    void quotesValues_data();
    void quotesValues();
    void combines_data();
    void combines();
};

void TestTableFilter::quotesValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "ana" << "PartitionKey eq 'ana'";
    QTest::newRow("empty") << "" << "PartitionKey eq ''";
    QTest::newRow("inner quote") << "o'brien" << "PartitionKey eq 'o''brien'";
    // Each of the two quotes is doubled, and the enclosing pair adds two more, six in all.
    QTest::newRow("quotes only") << "''" << "PartitionKey eq ''''''";
    QTest::newRow("trailing quote") << "ana'" << "PartitionKey eq 'ana'''";
    // Every quote is doubled, so the would-be condition stays inside one string literal.
    QTest::newRow("condition smuggled in") << "x' or PartitionKey ne '"
                                           << "PartitionKey eq 'x'' or PartitionKey ne '''";
    QTest::newRow("not ASCII") << "Peña «ñ»" << "PartitionKey eq 'Peña «ñ»'";
}

void TestTableFilter::quotesValues()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(TableFilter::equal(QStringLiteral("PartitionKey"), value).text(), expected);
}

void TestTableFilter::combines_data()
{
    // QtTest can carry TableFilter in a data column only because it is registered as a metatype.
    QTest::addColumn<TableFilter>("first");
    QTest::addColumn<TableFilter>("second");
    QTest::addColumn<QString>("expected");
    const TableFilter mine = TableFilter::equal(QStringLiteral("PartitionKey"), QStringLiteral("a'b"));
    // An instant of Madrid's summer time, written in UTC to the millisecond.
    const TableFilter later = TableFilter::greaterThan(
        QStringLiteral("Timestamp"),
        QDateTime(QDate(2026, 7, 1), QTime(2, 30, 5, 7), QTimeZone(QByteArrayLiteral("Europe/Madrid"))));
    // Madrid's summer offset is two hours, so the local 02:30:05.007 is written as 00:30:05.007Z.
    QTest::newRow("both") << mine << later
                          << "PartitionKey eq 'a''b' and Timestamp gt datetime'2026-07-01T00:30:05.007Z'";
    // textRange uses ge for the lower bound and lt for the upper, with quotes doubled in both.
    QTest::newRow("text range") << mine << TableFilter::textRange(QStringLiteral("RowKey"), QStringLiteral("x'"), QStringLiteral("y"))
                                << "PartitionKey eq 'a''b' and RowKey ge 'x''' and RowKey lt 'y'";
    // andAlso with an empty filter on either side returns the other filter unchanged.
    QTest::newRow("empty first") << TableFilter() << mine << "PartitionKey eq 'a''b'";
    QTest::newRow("empty second") << mine << TableFilter() << "PartitionKey eq 'a''b'";
    // Two empty filters give empty text.
    QTest::newRow("none") << TableFilter() << TableFilter() << "";
}

void TestTableFilter::combines()
{
    QFETCH(TableFilter, first);
    QFETCH(TableFilter, second);
    QFETCH(QString, expected);
    QCOMPARE(first.andAlso(second).text(), expected);
}

QTEST_APPLESS_MAIN(TestTableFilter)
#include "tst_tablefilter.moc"
