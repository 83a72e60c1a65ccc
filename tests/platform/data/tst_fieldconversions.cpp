/*
 * Checks how fields of a TFDTable over SQLite convert between stored values, typed values and text
 * in the Spanish locale. Each test gets a new connection with table t, whose columns span the
 * declared types, and a TFDTable bound to it but not yet open. Each test then inserts at most one
 * row, through SQL or Append, so "SELECT ... FROM t" reads exactly that row. Data-driven rows
 * cover reading through AsString, Value and IsNull, writing checked with SQLite's typeof and CAST,
 * and rejection of malformed text with DataError messages. Further tests cover the typed As
 * accessors and fieldTypeFromDeclared's mapping of declared SQL types to a kind and a size.
 */
#include "DataError.h"
#include "TFDConnection.h"
#include "TFDTable.h"

#include <QLocale>
#include <QTest>

// Field values between SQLite storage, typed values and text, in the Spanish locale.
class FieldConversionsTest : public QObject {
    Q_OBJECT

private:
    TFDConnection *m_connection = nullptr;
    TFDTable *m_table = nullptr;

private slots:
    // Decimal commas and day-first dates in the expected text follow this default.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void init()
    {
        m_connection = new TFDConnection(this);
        m_connection->ExecSQL(QStringLiteral(
            "CREATE TABLE t(Texto NVARCHAR(20), Numero FLOAT, Entero INTEGER, Grande BIGINT, SiNo BIT, Fecha DATETIME,"
            " Dia DATE, Notas MEMO, Datos BLOB)"));
        m_table = new TFDTable(this);
        m_table->setConnection(m_connection);
        m_table->setTableName(QStringLiteral("t"));
    }

    void cleanup()
    {
        delete m_table;
        delete m_connection;
    }

    void readsStoredValues_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        // The sql column is an SQLite expression evaluated on insert, so "12" yields a value shown
        // without decimals.
        QTest::newRow("float decimals") << "Numero" << "12.5" << "12,5" << QVariant(12.5);
        QTest::newRow("float integral") << "Numero" << "12" << "12" << QVariant(12.0);
        // 0.1 + 0.2 is stored as the double 0.30000000000000004; text shows its shortest 15-digit
        // form "0,3", while Value keeps the exact double.
        QTest::newRow("float shortest 15 digits") << "Numero" << "0.1 + 0.2" << "0,3" << QVariant(0.1 + 0.2);
        // No thousands separator: -1234567.25 only has its decimal point turned into a comma.
        QTest::newRow("float no group separator") << "Numero" << "-1234567.25" << "-1234567,25" << QVariant(-1234567.25);
        // A FLOAT column holding the string '7.5' still reads as the double 7.5.
        QTest::newRow("float stored as text") << "Numero" << "'7.5'" << "7,5" << QVariant(7.5);
        // Booleans read as "True" and "False" whatever the locale.
        QTest::newRow("boolean true") << "SiNo" << "1" << "True" << QVariant(true);
        QTest::newRow("boolean false") << "SiNo" << "0" << "False" << QVariant(false);
        // A date-only string in a DATETIME column reads as midnight, and its text then leaves out
        // the time.
        QTest::newRow("date only") << "Fecha" << "'2020-10-06'" << "06/10/2020"
                                   << QVariant(QDateTime(QDate(2020, 10, 6), QTime(0, 0)));
        // Text shows seconds only; the 789 milliseconds are kept in Value.
        QTest::newRow("date and time") << "Fecha" << "'2020-10-06 12:34:56.789'" << "06/10/2020 12:34:56"
                                       << QVariant(QDateTime(QDate(2020, 10, 6), QTime(12, 34, 56, 789)));
        // The T separator and trailing Z are accepted without shifting the clock time, which stays
        // 12:34:56.
        QTest::newRow("T separator and Z") << "Fecha" << "'2020-10-06T12:34:56Z'" << "06/10/2020 12:34:56"
                                           << QVariant(QDateTime(QDate(2020, 10, 6), QTime(12, 34, 56)));
        QTest::newRow("date kind") << "Dia" << "'2020-10-06'" << "06/10/2020" << QVariant(QDateTime(QDate(2020, 10, 6), QTime(0, 0)));
        // Text that does not parse as a date is kept as a string instead of failing the read.
        QTest::newRow("unreadable date kept") << "Fecha" << "'mañana'" << "mañana" << QVariant(QStringLiteral("mañana"));
        QTest::newRow("integer") << "Entero" << "42" << "42" << QVariant(42);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the BIGINT field must carry
        // it as qlonglong to read it back exactly.
        QTest::newRow("bigint beyond double") << "Grande" << "9007199254740993" << "9007199254740993"
                                              << QVariant(qlonglong(9007199254740993LL));
        QTest::newRow("text") << "Texto" << "'abc'" << "abc" << QVariant(QStringLiteral("abc"));
        // char(10) is a line feed, so the memo holds "a", a newline and "b".
        QTest::newRow("memo") << "Notas" << "'a' || char(10) || 'b'" << "a\nb" << QVariant(QStringLiteral("a\nb"));
        QTest::newRow("blob") << "Datos" << "x'414243'" << "ABC" << QVariant(QByteArray("ABC"));
        // NULL gives empty text and an invalid QVariant, which readsStoredValues also uses to
        // expect IsNull.
        QTest::newRow("null") << "Numero" << "NULL" << "" << QVariant();
    }

    void readsStoredValues()
    {
        QFETCH(QString, column);
        QFETCH(QString, sql);
        QFETCH(QVariant, value);
        // column and sql are spliced into the statement unquoted, so sql can be any SQLite
        // expression.
        m_connection->ExecSQL(QStringLiteral("INSERT INTO t(%1) VALUES (%2)").arg(column, sql));
        m_table->Open();
        TField *field = m_table->FieldByName(column);
        QTEST(field->AsString(), "text");
        QCOMPARE(field->Value(), value);
        // An invalid expected QVariant marks the null row, so IsNull must hold exactly there.
        QCOMPARE(field->IsNull(), !value.isValid());
    }

    void writesValues_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("storage");
        QTest::addColumn<QString>("text");
        // storage is SQLite's typeof of what was written and text its CAST to TEXT; "12,5" must be
        // parsed with the Spanish comma and land as real 12.5.
        QTest::newRow("float in locale text") << "Numero" << QVariant("12,5") << "real" << "12.5";
        // Integer 3 written to a FLOAT column is stored as real, which SQLite casts to "3.0".
        QTest::newRow("float from integer") << "Numero" << QVariant(3) << "real" << "3.0";
        // Boolean text is matched without regard to case: T gives 1, while n and FALSE give 0,
        // each stored as an integer.
        QTest::newRow("boolean T") << "SiNo" << QVariant("T") << "integer" << "1";
        QTest::newRow("boolean n") << "SiNo" << QVariant("n") << "integer" << "0";
        QTest::newRow("boolean FALSE") << "SiNo" << QVariant("FALSE") << "integer" << "0";
        QTest::newRow("boolean value") << "SiNo" << QVariant(true) << "integer" << "1";
        // Dates are written as ISO text; a midnight value loses its time part, any other keeps
        // milliseconds.
        QTest::newRow("day-first date") << "Fecha" << QVariant("06/10/2020") << "text" << "2020-10-06";
        QTest::newRow("day-first minutes") << "Fecha" << QVariant("06/10/2020 12:34") << "text" << "2020-10-06 12:34:00.000";
        QTest::newRow("ISO with T") << "Fecha" << QVariant("2020-10-06T01:02:03.5") << "text" << "2020-10-06 01:02:03.500";
        QTest::newRow("ISO date") << "Fecha" << QVariant("2020-10-06") << "text" << "2020-10-06";
        QTest::newRow("midnight date-time") << "Fecha" << QVariant(QDateTime(QDate(2020, 10, 6), QTime(0, 0))) << "text" << "2020-10-06";
        QTest::newRow("date-time") << "Fecha" << QVariant(QDateTime(QDate(2020, 10, 6), QTime(23, 59, 59, 999))) << "text"
                                   << "2020-10-06 23:59:59.999";
        // The row name marks 02:30 on this date as a local time the spring change skips; the
        // stored text must keep the wall-clock 02:30.
        QTest::newRow("hour the spring change skips") << "Fecha" << QVariant(QDateTime(QDate(2026, 3, 29), QTime(2, 30))) << "text"
                                                      << "2026-03-29 02:30:00.000";
        // A number is a day count with the fraction as time of day: 44110.5 gives 2020-10-06 at
        // noon.
        QTest::newRow("day count") << "Fecha" << QVariant(44110.5) << "text" << "2020-10-06 12:00:00.000";
        // Empty text written to a date becomes NULL, whereas in a text column it stays an empty
        // string.
        QTest::newRow("empty date is null") << "Fecha" << QVariant("") << "null" << "";
        // Integer text is trimmed before parsing, and a double is rounded to the nearest integer:
        // 7.6 gives 8.
        QTest::newRow("integer text") << "Entero" << QVariant(" 7 ") << "integer" << "7";
        QTest::newRow("integer rounds") << "Entero" << QVariant(7.6) << "integer" << "8";
        QTest::newRow("empty text stays text") << "Texto" << QVariant("") << "text" << "";
        // The explicit length 3 keeps the embedded NUL byte in the data, and it must survive the
        // blob round trip.
        QTest::newRow("bytes") << "Datos" << QVariant(QByteArray("A\0B", 3)) << "blob" << QString::fromLatin1("A\0B", 3);
    }

    void writesValues()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        // Opening the empty table and appending makes the posted record the only row the scalar
        // queries see.
        m_table->Open();
        m_table->Append();
        m_table->FieldByName(column)->setValue(value);
        m_table->Post();
        QTEST(m_connection->ExecSQLScalar(QStringLiteral("SELECT typeof(%1) FROM t").arg(column)).toString(), "storage");
        QTEST(m_connection->ExecSQLScalar(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM t").arg(column)).toString(), "text");
    }

    void rejectsTextOfAnotherKind_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters for a float") << "Numero" << "abc" << "«abc» no es un valor numérico válido";
        // "1.234" is refused rather than read as 1234 with a group separator.
        QTest::newRow("group separator") << "Numero" << "1.234" << "«1.234» no es un valor numérico válido";
        QTest::newRow("decimals for an integer") << "Entero" << "1,5" << "«1,5» no es un valor entero válido";
        // 3000000000 is above 2147483647, the largest 32-bit int, and must fail as out of range.
        QTest::newRow("integer too large") << "Entero" << "3000000000" << "fuera del intervalo";
        QTest::newRow("word for a boolean") << "SiNo" << "quizá" << "«quizá» no es un valor booleano válido";
        // 31/02/2020 is well-formed day-first text that names no real day, and must fail rather
        // than roll over into March.
        QTest::newRow("day that does not exist") << "Fecha" << "31/02/2020" << "«31/02/2020» no es una fecha válida";
    }

    void rejectsTextOfAnotherKind()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        m_table->Open();
        m_table->Append();
        TField *field = m_table->FieldByName(column);
        // Messages are matched by substring, so a row can give only the distinctive part, such as
        // "fuera del intervalo".
        try {
            field->setAsString(text);
            QFAIL("no error");
        } catch (const DataError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        // A refused assignment must leave the appended record's field still null.
        QVERIFY(field->IsNull());
    }

    void typedAccessorsConvert()
    {
        m_connection->ExecSQL(QStringLiteral("INSERT INTO t(Texto, Numero, SiNo, Fecha) VALUES ('2,5', 2.5, 1, '2020-10-06 06:00:00.000')"));
        m_table->Open();
        // "2,5" in a text column parses with the locale's comma.
        QCOMPARE(m_table->FieldByName(QStringLiteral("Texto"))->AsFloat(), 2.5);
        // 2.5 must become 3, so halves are not rounded to even.
        QCOMPARE(m_table->FieldByName(QStringLiteral("Numero"))->AsInteger(), 3);
        QCOMPARE(m_table->FieldByName(QStringLiteral("SiNo"))->AsInteger(), 1);
        // A date-time read as a number is a day count: 44110 for 2020-10-06 plus 0.25 for 06:00.
        QCOMPARE(m_table->FieldByName(QStringLiteral("Fecha"))->AsFloat(), 44110.25);
        // Entero was not inserted, so it is null and AsInteger gives 0.
        QCOMPARE(m_table->FieldByName(QStringLiteral("Entero"))->AsInteger(), 0);
        // IsNull and AsString are also reachable by name through QObject::property.
        QVERIFY(!m_table->FieldByName(QStringLiteral("Fecha"))->property("IsNull").toBool());
        QCOMPARE(m_table->FieldByName(QStringLiteral("Numero"))->property("AsString").toString(), QStringLiteral("2,5"));
    }

    void fieldKindsFromDeclaredTypes_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        // A size in parentheses becomes the field size; plain text gets 255, and the other kinds
        // report 0.
        QTest::newRow("nvarchar") << "NVARCHAR(50)" << int(TFieldType::ftString) << 50;
        QTest::newRow("text") << "text" << int(TFieldType::ftString) << 255;
        QTest::newRow("memo") << "MEMO" << int(TFieldType::ftMemo) << 0;
        // DECIMAL with precision and scale still maps to a float with no size.
        QTest::newRow("decimal") << "DECIMAL(10, 2)" << int(TFieldType::ftFloat) << 0;
        QTest::newRow("bit") << "BIT" << int(TFieldType::ftBoolean) << 0;
        QTest::newRow("datetime") << "DATETIME" << int(TFieldType::ftDateTime) << 0;
        QTest::newRow("date") << "DATE" << int(TFieldType::ftDate) << 0;
        QTest::newRow("blob") << "BLOB" << int(TFieldType::ftBlob) << 0;
        QTest::newRow("integer") << "INTEGER" << int(TFieldType::ftInteger) << 0;
        QTest::newRow("bigint") << "BIGINT" << int(TFieldType::ftLargeint) << 0;
        // An empty or unrecognised declared type yields ftUnknown.
        QTest::newRow("none") << "" << int(TFieldType::ftUnknown) << 0;
        QTest::newRow("unknown") << "JSON" << int(TFieldType::ftUnknown) << 0;
    }

    void fieldKindsFromDeclaredTypes()
    {
        QFETCH(QString, declared);
        // Starting at -1 shows that the function writes the size even for kinds that have none.
        int size = -1;
        QTEST(int(fieldTypeFromDeclared(declared, &size)), "kind");
        QTEST(size, "size");
    }
};

QTEST_GUILESS_MAIN(FieldConversionsTest)
#include "tst_fieldconversions.moc"
