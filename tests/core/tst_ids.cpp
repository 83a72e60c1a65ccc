/*
 * Checks code incrementing and the next-id lookup. Data rows feed CodeIncrement::IncrementCode,
 * and a few direct calls check IncrementPaddedNumber and the overflow exception. Each
 * nextDataBaseId row builds a fresh data module in a temporary directory, fills a CLAVES table and
 * asks qGetNextDataBaseId for the successor.
 */
#include "CodeIncrement.h"
#include "DataModuleFixture.h"
#include "TFDConnection.h"

#include <QTemporaryDir>
#include <QTest>

class TestIds : public QObject {
    Q_OBJECT
private slots:
    // The rows expect an empty result for an empty code or a code without digits. Otherwise the
    // last digit is incremented with carry and the width is kept unless every digit is 9: "0999"
    // gives "1000" and "A99" gives "A100". In "X1Y9" the carry crosses the letter Y into the 1.
    // The dash of "-5" is kept as text, so the result is "-6".
    void incrementCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("next");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no digits") << "ABC" << "";
        QTest::newRow("padded") << "00001" << "00002";
        QTest::newRow("padded carry") << "0099" << "0100";
        QTest::newRow("padded grows") << "0999" << "1000";
        QTest::newRow("plain grows") << "999" << "1000";
        QTest::newRow("zero") << "0" << "1";
        QTest::newRow("dash kept") << "F-009" << "F-010";
        QTest::newRow("digits split") << "X1Y9" << "X2Y0";
        QTest::newRow("negative keeps sign") << "-5" << "-6";
        QTest::newRow("nines with letters grow") << "A99" << "A100";
        QTest::newRow("journal id") << "0503010009" << "0503010010";
    }
    void incrementCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, next);
        QCOMPARE(CodeIncrement::IncrementCode(code), next);
    }

    void incrementPaddedNumber()
    {
        // The width is a minimum. At width 2, 99 grows to 100; at width 4, 7 is padded to 0008; an
        // empty number gives an empty string.
        QCOMPARE(CodeIncrement::IncrementPaddedNumber(QStringLiteral("99"), 2), QStringLiteral("100"));
        QCOMPARE(CodeIncrement::IncrementPaddedNumber(QStringLiteral("7"), 4), QStringLiteral("0008"));
        QCOMPARE(CodeIncrement::IncrementPaddedNumber(QString(), 4), QString());
        // Twenty nines must make IncrementCode throw std::out_of_range rather than return a value.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, CodeIncrement::IncrementCode(QStringLiteral("99999999999999999999")));
    }

    // Keys compare by length first, then as text; the pattern narrows them.
    void nextDataBaseId_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("next");
        // "10" is longer than "9", so it is the highest and the next is "11". In the next row
        // "00009" has five characters against four for "0010", so it wins and gives "00010".
        QTest::newRow("9 and 10") << QStringList{"9", "10"} << "" << "11";
        QTest::newRow("longest wins") << QStringList{"00009", "0010"} << "" << "00010";
        QTest::newRow("no rows") << QStringList{} << "" << "";
        // Only the two keys starting 210305 match the pattern, so 2103060007 is ignored and
        // 2103050002 becomes 2103050003.
        QTest::newRow("pattern") << QStringList{"2103050001", "2103050002", "2103060007"} << "210305%" << "2103050003";
        QTest::newRow("pattern without match") << QStringList{"2103050001"} << "210306%" << "";
        // The single quote is matched as part of the text rather than ending an SQL string, so no
        // key matches and the result is empty.
        QTest::newRow("quote in pattern is data") << QStringList{"A1"} << "A'%" << "";
    }
    void nextDataBaseId()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, pattern);
        QFETCH(QString, next);
        // A fresh directory and fixture per row keep one row's CLAVES table from existing when the
        // next row creates it again.
        QTemporaryDir data;
        DataModuleFixture fixture(data.path());
        TFDConnection *db = fixture->FDConnectionLocal;
        db->ExecSQL(QStringLiteral("CREATE TABLE CLAVES(RowKey NVARCHAR(255) PRIMARY KEY, Codigo NVARCHAR(255))"));
        for (const QString &key : keys)
            db->ExecSQL(QStringLiteral("INSERT INTO CLAVES VALUES (?, ?)"), {key, key});
        QCOMPARE(fixture->qGetNextDataBaseId(QStringLiteral("CLAVES"), QStringLiteral("Codigo"), pattern), next);
    }
};

QTEST_GUILESS_MAIN(TestIds)
#include "tst_ids.moc"
