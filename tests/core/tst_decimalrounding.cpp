/*
 * Tests DecimalRoundDouble and DecimalRound, which round to a number of decimal digits, where a
 * negative count rounds to tens or hundreds, under each DecimalRoundingMode. The tests also cover
 * IsNanOrInfinite. They check ties and near-ties, a caller-given tolerance, NaN and infinities
 * passing through unchanged, RoundNone keeping its input, the rejection of a non-positive
 * tolerance, and scales beyond the number range. Each _data slot builds rows that the matching
 * slot fetches. Results go through compareExactly, so every expected double must match exactly.
 */
#include "DecimalRounding.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

class TestDecimalRounding : public QObject {
    Q_OBJECT

private slots:
    void roundsDouble_data();
    void roundsDouble();
    void honoursGivenTolerance();
    void leavesNonFiniteUnchanged_data();
    void leavesNonFiniteUnchanged();
    void roundNoneKeepsEveryDigit();
    void rejectsNonPositiveTolerance_data();
    void rejectsNonPositiveTolerance();
    void keepsValuesBeyondIntegerRange_data();
    void keepsValuesBeyondIntegerRange();
    void detectsNanOrInfinite_data();
    void detectsNanOrInfinite();
};

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The columns of byMode follow this order, so reordering it pairs expected values with the wrong
// modes.
constexpr DecimalRoundingMode roundingModes[] = {
    RoundHalfEven, RoundHalfTowardPositive, RoundHalfTowardNegative, RoundHalfTowardZero, RoundHalfAwayFromZero,
    RoundFloor, RoundCeiling, RoundTowardZero, RoundAwayFromZero};

// Exact comparison of the double that callers keep; QCOMPARE on doubles would forgive the last digits.
void compareExactly(long double actual, double expected)
{
    // Narrowing first means only the double a caller keeps is judged. NaN would fail here because
    // it is unequal to itself, so NaN is checked separately.
    const double kept = static_cast<double>(actual);
    QVERIFY2(kept == expected, qPrintable(QStringLiteral("got %1, expected %2")
                                              .arg(kept, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}
} // namespace

void TestDecimalRounding::roundsDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<DecimalRoundingMode>("mode");
    QTest::addColumn<double>("expected");

    // Modes in enum order, RoundHalfEven to RoundAwayFromZero.
    const double byMode[][9] = {
        {2, 3, 2, 2, 3, 2, 3, 2, 3},           // 2.5
        {-2, -2, -3, -2, -3, -3, -2, -2, -3},  // -2.5
        {2, 2, 2, 2, 2, 2, 3, 2, 3},           // 2.4
        {-2, -2, -2, -2, -2, -3, -2, -2, -3},  // -2.4
        {2, 2, 2, 2, 2, 2, 2, 2, 2},           // 2.0
    };
    // These must stay in step with the rows of byMode, and the loop bounds 5 and 9 match its size.
    // For example, 2.5 under RoundHalfEven expects 2, and under RoundHalfTowardPositive it expects
    // 3.
    const double values[] = {2.5, -2.5, 2.4, -2.4, 2.0};
    for (int v = 0; v < 5; ++v)
        for (int m = 0; m < 9; ++m)
            QTest::addRow("%g mode %d", values[v], int(roundingModes[m]))
                << values[v] << 0 << roundingModes[m] << byMode[v][m];

    QTest::newRow("2.345 away") << 2.345 << 2 << RoundHalfAwayFromZero << 2.35;
    QTest::newRow("-2.345 away") << -2.345 << 2 << RoundHalfAwayFromZero << -2.35;
    // 1.005 and 2.675 are stored just below the tie, so exact rounding would give 1.00 and 2.67.
    // These rows expect such near values to be treated as the tie.
    QTest::newRow("1.005 stored below, away") << 1.005 << 2 << RoundHalfAwayFromZero << 1.01;
    QTest::newRow("2.675 stored below, away") << 2.675 << 2 << RoundHalfAwayFromZero << 2.68;
    // The same near-tie, resolved toward zero, gives 1.00.
    QTest::newRow("1.005 toward zero tie") << 1.005 << 2 << RoundHalfTowardZero << 1.0;
    // Digits of -2 round to hundreds: 1234.5 becomes 1200.
    QTest::newRow("1234.5 to hundreds") << 1234.5 << -2 << RoundHalfAwayFromZero << 1200.0;
    // 1250 and 1350 are exact ties at hundreds, and half-even picks 1200 and 1400.
    QTest::newRow("1250 to hundreds, even") << 1250.0 << -2 << RoundHalfEven << 1200.0;
    QTest::newRow("1350 to hundreds, even") << 1350.0 << -2 << RoundHalfEven << 1400.0;
    // 0.125 and 0.375 are exact in binary, so these are true ties: 12.5 gives 12 and 37.5 gives
    // 38.
    QTest::newRow("0.125 even") << 0.125 << 2 << RoundHalfEven << 0.12;
    QTest::newRow("0.375 even") << 0.375 << 2 << RoundHalfEven << 0.38;
    // 1.15 is stored slightly below, yet it is expected as a tie and goes to the even result, 1.2.
    QTest::newRow("1.15 even") << 1.15 << 1 << RoundHalfEven << 1.2;
    QTest::newRow("-0.125 even") << -0.125 << 2 << RoundHalfEven << -0.12;
    // There is no tie here, because 234.6 is nearer 235. The half mode matters only at the
    // midpoint.
    QTest::newRow("2.346 nearest, no tie") << 2.346 << 2 << RoundHalfTowardZero << 2.35;
    // Directed modes keep values stored a hair off their decimal, so 0.7 must not floor to 0.6 and
    // 1.1 must not ceil to 1.2.
    QTest::newRow("0.7 stored below, floor") << 0.7 << 1 << RoundFloor << 0.7;
    QTest::newRow("0.7 stored below, toward zero") << 0.7 << 1 << RoundTowardZero << 0.7;
    QTest::newRow("1.1 stored above, ceiling") << 1.1 << 1 << RoundCeiling << 1.1;
    QTest::newRow("1.1 stored above, away") << 1.1 << 1 << RoundAwayFromZero << 1.1;
    // 1.01 is well above 1.0, so ceiling still moves it up to 1.1.
    QTest::newRow("1.01 ceiling") << 1.01 << 1 << RoundCeiling << 1.1;
    QTest::newRow("-1.01 floor") << -1.01 << 1 << RoundFloor << -1.1;
}

void TestDecimalRounding::roundsDouble()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(DecimalRoundingMode, mode);
    QFETCH(double, expected);

    compareExactly(DecimalRoundDouble(value, digits, mode), expected);
}

void TestDecimalRounding::honoursGivenTolerance()
{
    // A tolerance of 1% turns 2.49 into a tie.
    compareExactly(DecimalRound(2.49L, 0, 0.01, RoundHalfAwayFromZero), 3);
    // With a tolerance of 1e-6, 2.49 lies 0.01 from the midpoint, which is outside that tolerance,
    // so it rounds down.
    compareExactly(DecimalRound(2.49L, 0, 1e-6, RoundHalfAwayFromZero), 2);
}

void TestDecimalRounding::leavesNonFiniteUnchanged_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<DecimalRoundingMode>("mode");
    for (const double value : {notANumber, infinity, -infinity})
        for (const DecimalRoundingMode mode : roundingModes)
            QTest::addRow("%g mode %d", value, int(mode)) << value << mode;
}

void TestDecimalRounding::leavesNonFiniteUnchanged()
{
    QFETCH(double, value);
    QFETCH(DecimalRoundingMode, mode);

    // Checked before the tolerance, so even a zero tolerance passes.
    const long double result = DecimalRound(value, 2, 0, mode);
    // isnan is used because NaN never compares equal, even to itself.
    if (std::isnan(value))
        QVERIFY(std::isnan(result));
    else
        compareExactly(result, value);
}

void TestDecimalRounding::roundNoneKeepsEveryDigit()
{
    // The exact == comparison expects RoundNone to return its input untouched even with a zero
    // tolerance.
    const long double value = 1.2345678901234567891L;
    QVERIFY(DecimalRound(value, 2, 0, RoundNone) == value);
    compareExactly(DecimalRoundDouble(2.345, 2, RoundNone), 2.345);
}

void TestDecimalRounding::rejectsNonPositiveTolerance_data()
{
    QTest::addColumn<double>("tolerance");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -1e-16;
}

void TestDecimalRounding::rejectsNonPositiveTolerance()
{
    QFETCH(double, tolerance);
    try {
        DecimalRound(2.5L, 0, tolerance, RoundHalfEven);
        // This is reached only if nothing was thrown. The catch also pins the exact message.
        QFAIL("no exception");
    } catch (const std::invalid_argument &error) {
        QCOMPARE(QString::fromLatin1(error.what()),
                 QStringLiteral("MaxRelErr param in call to DecimalRound() must be greater than zero."));
    }
}

void TestDecimalRounding::keepsValuesBeyondIntegerRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("expected");
    // Scaling by 10^digits here overflows or far exceeds the precision, so the input must come
    // back unchanged. At -6000 digits, 1e300 is far below half a unit, so it gives 0.
    QTest::newRow("1e300 to 2 digits") << 1e300 << 2 << 1e300;
    QTest::newRow("0.1 to 25 digits") << 0.1 << 25 << 0.1;
    QTest::newRow("scale beyond long double, up") << 0.5 << 6000 << 0.5;
    QTest::newRow("scale beyond long double, down") << 1e300 << -6000 << 0.0;
}

void TestDecimalRounding::keepsValuesBeyondIntegerRange()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(double, expected);
    // Half, tie-breaking and directed modes must all agree on these rows.
    for (const DecimalRoundingMode mode : {RoundHalfEven, RoundHalfAwayFromZero, RoundFloor})
        compareExactly(DecimalRoundDouble(value, digits, mode), expected);
}

void TestDecimalRounding::detectsNanOrInfinite_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("nan") << notANumber << true;
    QTest::newRow("+infinity") << infinity << true;
    QTest::newRow("-infinity") << -infinity << true;
    QTest::newRow("zero") << 0.0 << false;
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << false;
    // The largest double and the smallest subnormal are both finite, so they expect false.
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << false;
}

void TestDecimalRounding::detectsNanOrInfinite()
{
    QFETCH(double, value);
    QFETCH(bool, expected);
    QCOMPARE(IsNanOrInfinite(value), expected);
}

// No application object is created, since the tests need no event loop.
QTEST_APPLESS_MAIN(TestDecimalRounding)
#include "tst_decimalrounding.moc"
