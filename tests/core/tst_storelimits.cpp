#include "StoreLimits.h"

#include <QTest>

// Rows at and just over the store's limits on a whole row (the limits on one value are tried against the
// store itself in tst_datamodulesync).
class TestStoreLimits : public QObject {
    Q_OBJECT
private slots:
    void wholeRowLimits_data()
    {
        QTest::addColumn<int>("fields");        // text columns besides the keys and the time stamp
        QTest::addColumn<int>("length");        // characters of each
        QTest::addColumn<QString>("refusal");   // part of the message; empty when the row fits
        QTest::newRow("255 columns with the time stamp") << 252 << 1 << "";
        QTest::newRow("one column more") << 253 << 1 << "como máximo 255 por fila";
        QTest::newRow("15 texts of 32 K") << 15 << 32768 << "";
        QTest::newRow("16 texts of 32 K, over 1 MB") << 16 << 32768 << "como máximo 1 MB por fila";
    }
    void wholeRowLimits()
    {
        QFETCH(int, fields);
        QFETCH(int, length);
        QFETCH(QString, refusal);
        CloudRow row;
        row.setColumn(QStringLiteral("PartitionKey"), QStringLiteral("ana@correo.es"));
        row.setColumn(QStringLiteral("RowKey"), QString(54, QLatin1Char('7')));
        row.setColumn(QStringLiteral("Timestamp"), QStringLiteral("2021-03-05T10:00:00.1234567Z"), QStringLiteral("Edm.DateTime"));
        for (int i = 0; i < fields; ++i)
            row.setColumn(QStringLiteral("Campo%1").arg(i), QString(length, QLatin1Char('x')));
        const QString problem = StoreLimits::problem(row);
        if (refusal.isEmpty())
            QCOMPARE(problem, QString());
        else
            QVERIFY2(problem.contains(refusal), qPrintable(problem));
    }
};

QTEST_APPLESS_MAIN(TestStoreLimits)
#include "tst_storelimits.moc"
