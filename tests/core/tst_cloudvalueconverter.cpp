/*
 * Table-driven tests of the conversion between the cloud store's text values and local field
 * values, run under a Spanish default locale set once before any row. One group of rows checks how
 * lengthenTimestamp pads fractions. Others check how toLocal reads text by its declared type and
 * its column kind, and that it throws DataError on text it cannot read. The remaining rows check
 * that toCloud produces the expected text and type, and that ToSQLTimeStamp splits a date and time
 * into fields. Each test slot fetches the rows its _data slot adds and compares only the
 * converter's result, so no state passes between rows.
 */
#include "CloudValueConverter.h"
#include "DataError.h"

#include <QLocale>
#include <QTest>

class TestCloudValueConverter : public QObject {
    Q_OBJECT
private slots:
    // Spain's Spanish locale writes decimals with a comma, so rows typed Edm.Double with a point
    // show that cloud text is read the same whatever the default locale is.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void timestamp_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("stored");
        // A five-digit fraction is padded with zeros to seven digits, turning the 26-character
        // text into the 28-character form.
        QTest::newRow("26 chars") << "2020-10-06T12:34:56.12345Z" << "2020-10-06T12:34:56.1234500Z";
        QTest::newRow("28 chars") << "2020-10-06T12:34:56.1234567Z" << "2020-10-06T12:34:56.1234567Z";
        // With no fraction at all, ".0000000" is inserted before the Z.
        QTest::newRow("no fraction") << "2020-10-06T12:34:56Z" << "2020-10-06T12:34:56.0000000Z";
        // A fraction longer than seven digits is left as it is, not cut.
        QTest::newRow("longer kept") << "2020-10-06T12:34:56.123456789Z" << "2020-10-06T12:34:56.123456789Z";
    }
    void timestamp()
    {
        QFETCH(QString, received);
        QFETCH(QString, stored);
        QCOMPARE(CloudValueConverter::lengthenTimestamp(received), stored);
    }

    void toLocal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("expected");
        // The kinds go into int columns here and are cast back to TFieldType in toLocal.
        const int ftFloat = int(TFieldType::ftFloat), ftDateTime = int(TFieldType::ftDateTime),
                  ftBoolean = int(TFieldType::ftBoolean), ftString = int(TFieldType::ftString),
                  ftBlob = int(TFieldType::ftBlob);
        QTest::newRow("number with point, comma locale") << "12.5" << "Edm.Double" << ftFloat << QVariant(12.5);
        QTest::newRow("whole number") << "100.0" << "Edm.Double" << ftFloat << QVariant(100.0);
        // The row named zero date expects an invalid QVariant, and toCloud sends the same text for
        // a null date, so a null survives the round trip.
        QTest::newRow("zero date is null") << "1899-12-30T00:00:00.000Z" << "Edm.DateTime" << ftDateTime << QVariant();
        // Seven nines become .999, so the fraction is cut to milliseconds rather than rounded up
        // into the next day.
        QTest::newRow("nines cut to milliseconds")
            << "2021-03-05T23:59:59.9999999Z" << "Edm.DateTime" << ftDateTime
            << QVariant(QStringLiteral("2021-03-05 23:59:59.999"));
        // A midnight time gives a date-only string, and the Z time is taken as the local time with
        // no shift between zones.
        QTest::newRow("date without zone conversion")
            << "2020-10-06T00:00:00.000Z" << "Edm.DateTime" << ftDateTime << QVariant(QStringLiteral("2020-10-06"));
        // A one-digit fraction .5 is read as 500 milliseconds.
        QTest::newRow("short fraction") << "2020-10-06T12:34:56.5Z" << "Edm.DateTime" << ftDateTime
                                        << QVariant(QStringLiteral("2020-10-06 12:34:56.500"));
        // A Double arriving for a DateTime column is read as a day count: the .25 of a day is 6
        // hours, which gives 06:00, and no clock change shifts that hour.
        QTest::newRow("day count as date, a day after the spring change")
            << "46111.25" << "Edm.Double" << ftDateTime << QVariant(QStringLiteral("2026-03-30 06:00:00.000"));
        QTest::newRow("boolean as text") << "true" << "Edm.Boolean" << ftBoolean << QVariant(true);
        QTest::newRow("boolean false") << "false" << "Edm.Boolean" << ftBoolean << QVariant(false);
        // The expected bytes include a zero byte, so the QByteArray is built with an explicit
        // length of 4.
        QTest::newRow("binary") << "AAEC/w==" << "Edm.Binary" << ftBlob << QVariant(QByteArray("\x00\x01\x02\xff", 4));
        QTest::newRow("plain text") << "Pan y leche" << "" << ftString << QVariant(QStringLiteral("Pan y leche"));
        // With no cloud type the text goes through the default locale, so the Spanish comma in
        // "7,25" gives 7.25.
        QTest::newRow("untyped into number column") << "7,25" << "" << ftFloat << QVariant(7.25);
    }
    void toLocal()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(int, kind);
        QFETCH(QVariant, expected);
        const QVariant value = CloudValueConverter::toLocal(text, type, TFieldType(kind));
        // Rows whose expected value is an invalid QVariant check only that the result is invalid
        // too, while the other rows also compare the values.
        QCOMPARE(value.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(value, expected);
    }

    void unreadableValuesThrow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::newRow("number") << "doce" << "Edm.Double";
        QTest::newRow("base64") << "@@@" << "Edm.Binary";
        QTest::newRow("date") << "ayer" << "Edm.DateTime";
    }
    void unreadableValuesThrow()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        // The column kind is chosen from the declared type, so each row reaches the parser that
        // type leads to.
        const TFieldType kind = type == QLatin1String("Edm.Double") ? TFieldType::ftFloat
                                : type == QLatin1String("Edm.Binary") ? TFieldType::ftBlob
                                                                      : TFieldType::ftDateTime;
        // Passes only if DataError itself is thrown; another exception type, or no exception,
        // fails the row.
        QVERIFY_THROWS_EXCEPTION(DataError, CloudValueConverter::toLocal(text, type, kind));
    }

    void toCloud_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        const int ftFloat = int(TFieldType::ftFloat), ftDateTime = int(TFieldType::ftDateTime),
                  ftBoolean = int(TFieldType::ftBoolean), ftMemo = int(TFieldType::ftMemo), ftBlob = int(TFieldType::ftBlob);
        QTest::newRow("twelve and a half") << QVariant(12.5) << ftFloat << "12.5" << "Edm.Double";
        // A whole number keeps one decimal, "12.0", so it still reads back as a Double.
        QTest::newRow("twelve") << QVariant(12.0) << ftFloat << "12.0" << "Edm.Double";
        // A null number is sent as ".0" typed Edm.Double, and a null boolean as "False", not as
        // empty values.
        QTest::newRow("null number") << QVariant() << ftFloat << ".0" << "Edm.Double";
        QTest::newRow("null boolean") << QVariant() << ftBoolean << "False" << "Edm.Boolean";
        QTest::newRow("true") << QVariant(true) << ftBoolean << "True" << "Edm.Boolean";
        QTest::newRow("null date") << QVariant() << ftDateTime << "1899-12-30T00:00:00.000Z" << "Edm.DateTime";
        QTest::newRow("date") << QVariant(QDateTime(QDate(2020, 10, 6), QTime(0, 0))) << ftDateTime
                              << "2020-10-06T00:00:00.000Z" << "Edm.DateTime";
        // A wall-clock time that a spring clock change skips is sent unchanged with a Z; the hour
        // repeated in autumn below is sent unchanged in the same way.
        QTest::newRow("hour the spring change skips") << QVariant(QStringLiteral("2026-03-29 02:30:00.000")) << ftDateTime
                                                     << "2026-03-29T02:30:00.000Z" << "Edm.DateTime";
        QTest::newRow("hour the autumn change repeats") << QVariant(QStringLiteral("2026-10-25 02:30:00.000")) << ftDateTime
                                                       << "2026-10-25T02:30:00.000Z" << "Edm.DateTime";
        // A memo goes out as plain text with an empty type, keeping its CR LF pair and its
        // accented letter.
        QTest::newRow("memo is plain text") << QVariant(QStringLiteral("línea\r\notra")) << ftMemo << "línea\r\notra" << "";
        QTest::newRow("blob") << QVariant(QByteArray("\x00\xff", 2)) << ftBlob << "AP8=" << "Edm.Binary";
    }
    void toCloud()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, type);
        // The column name "C" plays no part in the checks; only the value text and the type are
        // compared.
        const CloudColumn column = CloudValueConverter::toCloud(QStringLiteral("C"), value, TFieldType(kind));
        QCOMPARE(column.value, text);
        QCOMPARE(column.type, type);
    }

    void sqlTimeStamp()
    {
        // ToSQLTimeStamp keeps the milliseconds in Fraction as they are, so 999 ms gives 999.
        const SQLTimeStamp ts = ToSQLTimeStamp(QDateTime(QDate(2021, 3, 5), QTime(23, 59, 59, 999)));
        QCOMPARE(ts.Year, 2021);
        QCOMPARE(ts.Second, 59);
        QCOMPARE(ts.Fraction, 999);
    }
};

QTEST_GUILESS_MAIN(TestCloudValueConverter)
#include "tst_cloudvalueconverter.moc"
