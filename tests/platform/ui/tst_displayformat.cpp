/*
 * Qt Test cases for the two display-format helpers: FloatFormat, which writes a double as text by
 * a pattern and reads such text back, and DateTimeFormat, which writes a date and time by a
 * pattern. Number patterns hold up to three sections split by semicolons, for positive, negative
 * and zero values, with # and 0 digit places, a comma for grouping, a point for the decimal place
 * and quoted literals. initTestCase sets the Spanish default locale, which decides the output
 * separators, dot for thousands and comma for decimals, and the day and month names.
 */
#include "DateTimeFormat.h"
#include "FloatFormat.h"

#include <QTest>

class TestDisplayFormat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void floatFormat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The third section is empty quotes, so zero, or any value that rounds to zero at two
        // decimals, prints nothing; the empty second section makes negatives use the first section
        // with a leading minus.
        const QString money = QStringLiteral("#,##0.00 €;;\"\"");
        // A point with no digits after it asks for no decimals: 1234.5 rounds to "1.235".
        const QString whole = QStringLiteral("#,##0. €;;\"\"");
        const QString percent = QStringLiteral("#0.## %;;\"\"");
        QTest::newRow("money") << money << 1234.5 << "1.234,50 €";
        QTest::newRow("money millions") << money << 1234567.891 << "1.234.567,89 €";
        QTest::newRow("money below a thousand") << money << 999.5 << "999,50 €";
        // 999.999 rounds to 1000.00 first, and grouping is applied after rounding, giving
        // "1.000,00".
        QTest::newRow("rounding opens a group") << money << 999.999 << "1.000,00 €";
        // As a double 2.675 lies just below 2.675, yet the expected text is "2,68", so rounding
        // must not go by the raw binary value.
        QTest::newRow("half away from zero") << money << 2.675 << "2,68 €";
        QTest::newRow("negative uses positive with minus") << money << -1234.5 << "-1.234,50 €";
        QTest::newRow("negative half away from zero") << money << -2.675 << "-2,68 €";
        QTest::newRow("zero is empty") << money << 0.0 << "";
        QTest::newRow("rounds to zero is empty") << money << 0.004 << "";
        QTest::newRow("negative rounds to zero is empty") << money << -0.004 << "";
        QTest::newRow("no decimals") << whole << 1234.5 << "1.235 €";
        QTest::newRow("no decimals below one") << whole << 0.6 << "1 €";
        QTest::newRow("percent") << percent << 12.5 << "12,5 %";
        QTest::newRow("percent whole") << percent << 7.0 << "7 %";
        QTest::newRow("percent rounded") << percent << 0.125 << "0,13 %";
        // The % sign is only a literal here: 100 stays 100 and is not scaled.
        QTest::newRow("percent not scaled") << percent << 100.0 << "100 %";
        QTest::newRow("own negative section") << "0.00;(0.00)" << -3.0 << "(3,00)";
        QTest::newRow("zero without zero section") << "0.0" << 0.0 << "0,0";
        QTest::newRow("quoted literal") << "0 \"u;ds\"" << 5.0 << "5 u;ds";
        QTest::newRow("required digits") << "000" << 7.0 << "007";
        // A # before the point drops a zero integer part, so 0.5 gives ",5".
        QTest::newRow("optional integer digit") << "#.##" << 0.5 << ",5";
        // An empty pattern falls back to the plain locale text of the number.
        QTest::newRow("empty pattern") << "" << 1234.5 << "1234,5";
    }
    void floatFormat()
    {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FloatFormat::format(pattern, value), text);
    }

    // A text reads as a number only as its format writes one, or written plainly; "?" marks a refusal.
    void unformat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        const QString money = QStringLiteral("#,##0.00 €;;\"\"");
        const QString percent = QStringLiteral("#0.## %;;\"\"");
        // The expected plain text is the number without group dots or symbol, still with a comma
        // for decimals, or empty when there is no number.
        QTest::newRow("as shown") << money << "1.234,50 €" << "1234,50";
        QTest::newRow("millions") << money << "-1.234.567,8 €" << "-1234567,8";
        QTest::newRow("plain") << money << " 1234,5 " << "1234,5";
        QTest::newRow("symbol in front") << money << "€ 12" << "12";
        QTest::newRow("decimals only") << money << ",5" << "0,5";
        QTest::newRow("percent") << percent << "-12,5%" << "-12,5";
        // Only the format's own symbol and spaces yield an empty result instead of a refusal.
        QTest::newRow("nothing but the symbol") << money << " € " << "";
        QTest::newRow("letters") << money << "12abc,5x" << "?";
        QTest::newRow("words") << money << "doce euros" << "?";
        QTest::newRow("middle minus") << money << "12-5" << "?";
        // Group dots must set off exactly three digits, so "12.5" and "1.2345" are refused rather
        // than read as decimals.
        QTest::newRow("a group of two") << money << "12.5" << "?";
        QTest::newRow("a group of four") << money << "1.2345,50 €" << "?";
        QTest::newRow("two decimal separators") << money << "1,2,3" << "?";
        QTest::newRow("another symbol") << money << "12 $" << "?";
        QTest::newRow("minus alone") << money << "-" << "?";
    }
    void unformat()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QString, plain);
        // A refusal comes back as an empty optional and is shown here as "?".
        QCOMPARE(FloatFormat::unformat(text, pattern).value_or(QStringLiteral("?")), plain);
    }

    void dateFormat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("day first") << "dd/mm/yyyy" << "05/03/2021";
        QTest::newRow("short") << "d/m/yy" << "5/3/21";
        // Letter case in the pattern does not change the result.
        QTest::newRow("upper case") << "DD/MM/YYYY" << "05/03/2021";
        QTest::newRow("time") << "dd/mm/yyyy hh:nn:ss" << "05/03/2021 09:07:03";
        // "mm" right after "hh" means minutes, as "nn" always does; elsewhere it means the month.
        QTest::newRow("minutes after hour") << "hh:mm" << "09:07";
        // "dddd" and "mmmm" give the Spanish weekday and month names, and quoted text is copied as
        // it stands.
        QTest::newRow("names and quotes") << "dddd d \"de\" mmmm" << "viernes 5 de marzo";
    }
    void dateFormat()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(DateTimeFormat::format(pattern, QDateTime(QDate(2021, 3, 5), QTime(9, 7, 3))), text);
    }
};

QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
