/*
 * Tests the entity JSON codec used for table rows. EntityJsonReader turns an OData answer into a
 * list of CloudRow, and EntityJsonWriter turns one CloudRow into a JSON object. describe flattens
 * rows into one comparable string, so each expected text shows column order, values and Edm types
 * at once. Malformed input must surface as CloudError, not as a crash or a partial result.
 */
#include "CloudError.h"
#include "EntityJsonReader.h"
#include "EntityJsonWriter.h"

#include <QtTest>

namespace {

// "name=value:type" per column, "|" between columns, "/" between rows.
QString describe(const QList<CloudRow> &rows)
{
    // For example, one row with an untyped PartitionKey "p" and a typed Timestamp gives
    // "PartitionKey=p:|Timestamp=...:Edm.DateTime". An empty list gives an empty string.
    QStringList described;
    for (const CloudRow &row : rows) {
        QStringList columns;
        for (const CloudColumn &column : row.columns)
            columns << column.name + QLatin1Char('=') + column.value + QLatin1Char(':') + column.type;
        described << columns.join(QLatin1Char('|'));
    }
    return described.join(QLatin1Char('/'));
}

} // namespace

class TestEntityJson : public QObject {
    Q_OBJECT

private slots:
    void readsRows_data();
    void readsRows();
    void rejectsMalformedAnswers_data();
    void rejectsMalformedAnswers();
    void writesEntities_data();
    void writesEntities();
};

void TestEntityJson::readsRows_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    // The reader puts PartitionKey, RowKey and Timestamp first wherever they stand in the object,
    // and keeps the other columns in sent order. It drops odata.* entries and types Timestamp as
    // Edm.DateTime without any annotation.
    QTest::newRow("keys first, others in sent order")
        << QByteArray(R"({"odata.metadata":"m","value":[{"odata.etag":"e","Zeta":"z",)"
                      R"("Timestamp":"2020-10-06T12:34:56.1234567Z","Alpha":"a","RowKey":"r","PartitionKey":"p"}]})")
        << "PartitionKey=p:|RowKey=r:|Timestamp=2020-10-06T12:34:56.1234567Z:Edm.DateTime|Zeta=z:|Alpha=a:";
    // A "@odata.type" annotation applies to its property whether it comes before or after the
    // value.
    QTest::newRow("annotations before and after")
        << QByteArray(R"({"value":[{"PartitionKey":"p","RowKey":"r",)"
                      R"("When@odata.type":"Edm.DateTime","When":"2020-10-06T00:00:00.000Z",)"
                      R"("Big":"12345678901","Big@odata.type":"Edm.Int64",)"
                      R"("Id@odata.type":"Edm.Guid","Id":"c9da6455-213d-42c9-9a79-3e9149a57833"}]})")
        << "PartitionKey=p:|RowKey=r:|When=2020-10-06T00:00:00.000Z:Edm.DateTime|Big=12345678901:Edm.Int64"
           "|Id=c9da6455-213d-42c9-9a79-3e9149a57833:Edm.Guid";
    // Without an annotation, an integer literal reads as Edm.Int32 and a literal with a fraction
    // or exponent reads as Edm.Double. Doubles are rewritten in a normal form: 1e-7 becomes 1e-07
    // and the Double-annotated 2 becomes 2.0, while 100.0 stays as sent.
    QTest::newRow("numbers")
        << QByteArray(R"({"value":[{"A":12.5,"B":100,"C":0.1,"D":1e-7,"E":-3,"F":100.0,)"
                      R"("G@odata.type":"Edm.Int32","G":5,"H@odata.type":"Edm.Double","H":2}]})")
        << "A=12.5:Edm.Double|B=100:Edm.Int32|C=0.1:Edm.Double|D=1e-07:Edm.Double|E=-3:Edm.Int32"
           "|F=100.0:Edm.Double|G=5:Edm.Int32|H=2.0:Edm.Double";
    // 4294967296 does not fit Int32, so it falls back to Edm.Double and gains ".0".
    QTest::newRow("integer beyond Int32")
        << QByteArray(R"({"value":[{"A":4294967296}]})") << "A=4294967296.0:Edm.Double";
    // Whitespace around tokens is allowed, and a null property yields no column at all.
    QTest::newRow("booleans and null")
        << QByteArray(R"({"value":[ { "Yes" : true , "No":false, "Nothing":null, "Text":"t" } ]})")
        << "Yes=true:Edm.Boolean|No=false:Edm.Boolean|Text=t:";
    // Escapes decode to text, including a surrogate pair joined into one character and an escaped
    // property name. Raw UTF-8 passes through unchanged.
    QTest::newRow("escapes")
        << QByteArray(R"({"value":[{"T":"a\"b\\c\/d\u00f1\ud83d\ude00\n\t","N\u00e1me":"x","U":"ñandú 😀"}]})")
        << QString::fromUtf8("T=a\"b\\c/dñ😀\n\t:|Náme=x:|U=ñandú 😀:");
    QTest::newRow("rows with different columns")
        << QByteArray(R"({"value":[{"PartitionKey":"p","RowKey":"1","A":"a","B":"b"},)"
                      R"({"PartitionKey":"p","RowKey":"2","B":"b2","C":"c2","A":"a2"},{"RowKey":"3"}]})")
        << "PartitionKey=p:|RowKey=1:|A=a:|B=b:/PartitionKey=p:|RowKey=2:|B=b2:|C=c2:|A=a2:/RowKey=3:";
    // Type annotations belong to one row only. D carries Edm.Int64 in the first two rows but not
    // in the third, which has no annotation. Each row also keeps its own column order.
    QTest::newRow("names met again in another order")
        << QByteArray(R"({"value":[{"A":"1","B":"2","C":"3","D@odata.type":"Edm.Int64","D":"4"},)"
                      R"({"D":"5","C":"6","E":"7","D@odata.type":"Edm.Int64","A":"8"},{"B":"9","D":"10"}]})")
        << "A=1:|B=2:|C=3:|D=4:Edm.Int64/D=5:Edm.Int64|C=6:|E=7:|A=8:/B=9:|D=10:";
    // An empty value array yields no rows, and so an empty description.
    QTest::newRow("no rows") << QByteArray(R"({"odata.metadata":"m","value":[]})") << QString();
    // Unknown nested structures, whether in metadata or in an unknown annotation, are skipped
    // whole rather than rejected.
    QTest::newRow("nested metadata skipped")
        << QByteArray(R"({"odata.extra":{"a":[1,{"b":null}]},"value":[{"X":"x","Y@odata.other":[1,2]}]})") << "X=x:";
}

void TestEntityJson::readsRows()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(describe(EntityJsonReader(json).readRows()), expected);
}

void TestEntityJson::rejectsMalformedAnswers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty") << QByteArray();
    // A body that is not JSON, such as an HTML page, must be rejected rather than read as zero
    // rows.
    QTest::newRow("not json") << QByteArray("<html>busy</html>");
    QTest::newRow("truncated") << QByteArray(R"({"value":[{"PartitionKey":"p","RowKey")");
    QTest::newRow("unterminated string") << QByteArray(R"({"value":[{"A":"abc}]})");
    QTest::newRow("bad escape") << QByteArray(R"({"value":[{"A":"\u12G4"}]})");
    QTest::newRow("bad number") << QByteArray(R"({"value":[{"A":1.2.3}]})");
    QTest::newRow("missing colon") << QByteArray(R"({"value":[{"A" "x"}]})");
    // From a broken or hostile endpoint: nesting deep enough to end the native stack when followed.
    QTest::newRow("deep nesting") << R"({"value":[{"A":)" + QByteArray(200000, '[') + QByteArray(200000, ']') + "}]}";
}

void TestEntityJson::rejectsMalformedAnswers()
{
    QFETCH(QByteArray, json);
    // Each data row builds a fresh reader, and readRows must throw CloudError for every input
    // listed.
    QVERIFY_THROWS_EXCEPTION(CloudError, EntityJsonReader(json).readRows());
}

void TestEntityJson::writesEntities_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("text") << QString::fromUtf8("di \"olé\" \\ 😀\n") << QString()
                          << QByteArray(R"("C":"di \"olé\" \\ 😀\u000a")");
    QTest::newRow("double") << "12.5" << "Edm.Double" << QByteArray(R"("C@odata.type":"Edm.Double","C":12.5)");
    // A whole number typed Edm.Double is written with ".0" so that it is not read back as Int32. A
    // bare ".0" likewise becomes 0.0.
    QTest::newRow("whole double") << "100" << "Edm.Double" << QByteArray(R"("C@odata.type":"Edm.Double","C":100.0)");
    QTest::newRow("bare fraction") << ".0" << "Edm.Double" << QByteArray(R"("C@odata.type":"Edm.Double","C":0.0)");
    // NaN has no JSON number form, so it goes out as a string.
    QTest::newRow("NaN") << "NaN" << "Edm.Double" << QByteArray(R"("C@odata.type":"Edm.Double","C":"NaN")");
    // Spaces around an Int32 value are trimmed. For Boolean, "TRUE" in any case gives true and
    // "no" gives false.
    QTest::newRow("int32") << " 7 " << "Edm.Int32" << QByteArray(R"("C@odata.type":"Edm.Int32","C":7)");
    QTest::newRow("true any case") << "TRUE" << "Edm.Boolean" << QByteArray(R"("C@odata.type":"Edm.Boolean","C":true)");
    QTest::newRow("false") << "no" << "Edm.Boolean" << QByteArray(R"("C@odata.type":"Edm.Boolean","C":false)");
    // Int64 is written as a string, so values beyond 2^53 keep every digit.
    QTest::newRow("int64 as string") << "12345678901" << "Edm.Int64"
                                     << QByteArray(R"("C@odata.type":"Edm.Int64","C":"12345678901")");
    QTest::newRow("date time") << "2020-10-06T00:00:00.000Z" << "Edm.DateTime"
                               << QByteArray(R"("C@odata.type":"Edm.DateTime","C":"2020-10-06T00:00:00.000Z")");
}

void TestEntityJson::writesEntities()
{
    QFETCH(QString, value);
    QFETCH(QString, type);
    QFETCH(QByteArray, expected);

    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), QStringLiteral("p"));
    row.setColumn(QStringLiteral("Timestamp"), QStringLiteral("2020-01-01T00:00:00Z"), QStringLiteral("Edm.DateTime"));
    row.setColumn(QStringLiteral("C"), value, type);
    // The expected object has no Timestamp even though the row sets one, so the writer leaves it
    // out. PartitionKey comes first and C follows.
    QCOMPARE(EntityJsonWriter::write(row), R"({"PartitionKey":"p",)" + expected + '}');
}

QTEST_APPLESS_MAIN(TestEntityJson)
#include "tst_entityjson.moc"
