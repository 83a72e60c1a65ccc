/*
 * Runs TableClient against the local store from LocalCloudStore, mostly in one table that
 * initTestCase creates and later tests share. Each test uses its own partition key so rows do not
 * collide, and some tests make their own uniquely named tables. Writes go in through insert,
 * replace and merge, the last two conditional on an entity tag built from a row's Timestamp. Rows
 * come back through queryEntities or readEntity, so the tests check what the store kept rather
 * than what was sent. Missing or existing rows give boolean verdicts, while refused queries,
 * unreachable endpoints and lost answers throw CloudError; FaultProxy cuts a connection on demand.
 */
#include "CloudError.h"
#include "EntityTag.h"
#include "FaultProxy.h"
#include "LocalCloudStore.h"
#include "SharedKeySigner.h"
#include "TableClient.h"
#include "TableFilter.h"

#include <QtTest>

namespace {

// Builds a row holding only its two keys; callers add any other columns after them.
CloudRow keyedRow(const QString &partitionKey, const QString &rowKey)
{
    CloudRow row;
    row.setColumn(QStringLiteral("PartitionKey"), partitionKey);
    row.setColumn(QStringLiteral("RowKey"), rowKey);
    return row;
}

QString keyFilter(const QString &partitionKey, const QString &rowKey)
{
    // Only the row key has its quotes doubled, so "o'version" becomes 'o''version'. The partition
    // keys passed through readBack here contain no quote.
    QString quotedRow = rowKey;
    quotedRow.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("PartitionKey eq '%1' and RowKey eq '%2'").arg(partitionKey, quotedRow);
}

QStringList columnNames(const CloudRow &row)
{
    // Names are kept in the row's own order, so comparisons check ordering as well as presence.
    QStringList names;
    for (const CloudColumn &column : row.columns)
        names << column.name;
    return names;
}

} // namespace

class TestTableClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void typedRoundTrip_data();
    void typedRoundTrip();
    void keepsColumnOrder();
    void pagesWithContinuation();
    void writeVerdicts_data();
    void writeVerdicts();
    void conditionalReplace();
    void mergeKeepsWhatItDoesNotCarry();
    void lostAnswerTold_data();
    void lostAnswerTold();
    void filterValuesMatchOnlyThemselves_data();
    void filterValuesMatchOnlyThemselves();
    void refusedQueryThrows_data();
    void refusedQueryThrows();
    void unreachableEndpointThrows_data();
    void unreachableEndpointThrows();
    void storeTimeOfAnswers_data();
    void storeTimeOfAnswers();

private:
    CloudRow readBack(const QString &partitionKey, const QString &rowKey);

    CloudSettings m_settings;
    QString m_table;
};

void TestTableClient::initTestCase()
{
    m_settings = LocalCloudStore::settings();
    QVERIFY2(m_settings.isComplete(), LocalCloudStore::notConfigured);
    m_table = LocalCloudStore::uniqueName(QStringLiteral("typed"));
    TableClient client(m_settings);
    QVERIFY(client.createTable(m_table));
    // The lowercased name must also report true, so an existing table under a different case
    // counts as created.
    QVERIFY2(client.createTable(m_table.toLower()), "an existing table counts as created");
}

CloudRow TestTableClient::readBack(const QString &partitionKey, const QString &rowKey)
{
    // The filter names both keys, so one row or none is expected. Any other count gives an empty
    // row, which makes the caller's checks fail.
    const TableClient::QueryResult result =
        TableClient(m_settings).queryEntities(m_table, keyFilter(partitionKey, rowKey), 10);
    if (result.rows.size() != 1)
        return CloudRow();
    return result.rows.first();
}

void TestTableClient::typedRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("readValue");
    QTest::addColumn<QString>("readType");

    // Quotes, apostrophe, non-ASCII text, backslash and the URL characters &, ?, = and # must all
    // survive the request unchanged.
    const QString awkward = QString::fromUtf8("Dijo \"¡olé!\" y 'adiós' – ñandú 😀 \\ & ?x=1#");
    QTest::newRow("text") << awkward << QString() << awkward << QString();
    QTest::newRow("empty text") << QString() << QString() << QString() << QString();
    QTest::newRow("double") << "12.5" << "Edm.Double" << "12.5" << "Edm.Double";
    // Some values come back normalised: a whole double reads as 100.0, a bare ".0" as 0.0 and
    // "True" as true.
    QTest::newRow("whole double") << "100" << "Edm.Double" << "100.0" << "Edm.Double";
    QTest::newRow("bare fraction") << ".0" << "Edm.Double" << "0.0" << "Edm.Double";
    QTest::newRow("boolean") << "True" << "Edm.Boolean" << "true" << "Edm.Boolean";
    QTest::newRow("date time") << "2020-10-06T00:00:00.000Z" << "Edm.DateTime" << "2020-10-06T00:00:00.000Z"
                               << "Edm.DateTime";
    // Eight raw bytes, including zeros and 0xff, are sent as Base64 and expected back unchanged.
    const QString binary = QString::fromLatin1(QByteArray("\x00\x01\xff zip\x00", 8).toBase64());
    QTest::newRow("binary") << binary << "Edm.Binary" << binary << "Edm.Binary";
    // This is one past 2^53, so passing it through a double would change the last digit. It must
    // come back exact.
    QTest::newRow("int64") << "-9007199254740993" << "Edm.Int64" << "-9007199254740993" << "Edm.Int64";
    QTest::newRow("guid") << "c9da6455-213d-42c9-9a79-3e9149a57833" << "Edm.Guid"
                          << "c9da6455-213d-42c9-9a79-3e9149a57833" << "Edm.Guid";
}

void TestTableClient::typedRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, type);
    QFETCH(QString, readValue);
    QFETCH(QString, readType);

    // The data tag doubles as the row key, giving each data row its own entity in the shared
    // partition.
    const QString rowKey = QString::fromLatin1(QTest::currentDataTag());
    CloudRow row = keyedRow(QStringLiteral("typed"), rowKey);
    row.setColumn(QStringLiteral("Value"), value, type);
    QVERIFY(TableClient(m_settings).insertEntity(m_table, row));

    const CloudRow read = readBack(QStringLiteral("typed"), rowKey);
    // The store places Timestamp after the two keys, so Value is column 3.
    QCOMPARE(columnNames(read), QStringList({"PartitionKey", "RowKey", "Timestamp", "Value"}));
    QCOMPARE(read.value(QStringLiteral("RowKey")), rowKey);
    // Timestamp is only checked to parse as an ISO date with milliseconds, because the store sets
    // its value.
    QVERIFY(QDateTime::fromString(read.value(QStringLiteral("Timestamp")), Qt::ISODateWithMs).isValid());
    QCOMPARE(read.columns.at(3).value, readValue);
    QCOMPARE(read.columns.at(3).type, readType);
}

void TestTableClient::keepsColumnOrder()
{
    CloudRow row = keyedRow(QStringLiteral("order"), QStringLiteral("1"));
    for (const char *name : {"Zeta", "Alpha", "Mid", "Beta"})
        row.setColumn(QString::fromLatin1(name), QStringLiteral("x"));
    QVERIFY(TableClient(m_settings).insertEntity(m_table, row));
    // Columns come back in insertion order after the keys and Timestamp, not sorted by name.
    QCOMPARE(columnNames(readBack(QStringLiteral("order"), QStringLiteral("1"))),
             QStringList({"PartitionKey", "RowKey", "Timestamp", "Zeta", "Alpha", "Mid", "Beta"}));
}

void TestTableClient::pagesWithContinuation()
{
    const QString table = LocalCloudStore::uniqueName(QStringLiteral("pages"));
    TableClient client(m_settings);
    QVERIFY(client.createTable(table));
    // At 1000 rows per page, 2500 rows must arrive as pages of 1000, 1000 and 500.
    const int total = 2500;
    // Keys whose Base64 forms hold "+" make continuation tokens that need encoding.
    for (int i = 0; i < total; ++i) {
        // Row keys are "~~~" plus the index padded to five digits, so 42 gives "~~~00042" and keys
        // sort in index order. The quote in the partition key is doubled in the filter below.
        CloudRow row = keyedRow(QStringLiteral("o'page~~~"), QStringLiteral("~~~%1").arg(i, 5, 10, QLatin1Char('0')));
        // Amount is typed Edm.Double so the numeric "ge 0.0" condition applies to every row.
        row.setColumn(QStringLiteral("Amount"), QString::number(i), QStringLiteral("Edm.Double"));
        QVERIFY(client.insertEntity(table, row));
    }

    QList<int> pageSizes;
    QSet<QString> rowKeys;
    QString nextPartitionKey, nextRowKey;
    // Each pass sends the previous page's continuation keys, which are empty on the first pass. At
    // most five pages are fetched, so a continuation that never empties cannot loop forever.
    do {
        const TableClient::QueryResult page =
            client.queryEntities(table, QStringLiteral("PartitionKey eq 'o''page~~~' and Amount ge 0.0"), 1000,
                                 nextPartitionKey, nextRowKey);
        pageSizes << page.rows.size();
        for (const CloudRow &row : page.rows)
            rowKeys.insert(row.value(QStringLiteral("RowKey")));
        // Both continuation keys are present or both are absent. An empty RowKey ends the loop.
        QCOMPARE(page.nextPartitionKey.isEmpty(), page.nextRowKey.isEmpty());
        nextPartitionKey = page.nextPartitionKey;
        nextRowKey = page.nextRowKey;
    } while (!nextRowKey.isEmpty() && pageSizes.size() < 5);

    QCOMPARE(pageSizes, QList<int>({1000, 1000, 500}));
    // The set size proves that no row was repeated or skipped across pages.
    QCOMPARE(rowKeys.size(), total);
}

void TestTableClient::writeVerdicts_data()
{
    QTest::addColumn<QString>("rowKey");
    QTest::newRow("plain") << "plain";
    // Single and doubled quotes in the row key must reach the store verbatim and still be matched
    // by readBack's filter.
    QTest::newRow("quote") << "O'Brien''s";
    QTest::newRow("space and accents") << QString::fromUtf8("con espacio ñandú (1),+=@");
}

void TestTableClient::writeVerdicts()
{
    QFETCH(QString, rowKey);
    TableClient client(m_settings);

    CloudRow row = keyedRow(QStringLiteral("verdicts"), rowKey);
    row.setColumn(QStringLiteral("Old"), QStringLiteral("1"));
    // updateEntity on a row that does not exist reports false rather than creating it.
    QVERIFY2(!client.updateEntity(m_table, row), "update of a missing row");
    QVERIFY(client.insertEntity(m_table, row));
    // A second insert with the same keys reports false.
    QVERIFY2(!client.insertEntity(m_table, row), "insert of an existing row");

    CloudRow replacement = keyedRow(QStringLiteral("verdicts"), rowKey);
    replacement.setColumn(QStringLiteral("New"), QStringLiteral("2"));
    QVERIFY(client.updateEntity(m_table, replacement));
    const CloudRow read = readBack(QStringLiteral("verdicts"), rowKey);
    // An update replaces the whole row: Old is gone and only New remains.
    QCOMPARE(columnNames(read), QStringList({"PartitionKey", "RowKey", "Timestamp", "New"}));
    QCOMPARE(read.value(QStringLiteral("RowKey")), rowKey);
}

// A row's version is its Timestamp: a replace holds only while the row is still at the version it names.
void TestTableClient::conditionalReplace()
{
    TableClient client(m_settings);
    const QString rowKey = QStringLiteral("o'version");
    CloudRow row = keyedRow(QStringLiteral("versions"), rowKey);
    row.setColumn(QStringLiteral("Value"), QStringLiteral("1"));
    // readEntity gives an empty optional for a row not yet written.
    QVERIFY(!client.readEntity(m_table, QStringLiteral("versions"), rowKey));
    const TableClient::WriteAnswer inserted = client.insert(m_table, row);
    QVERIFY(inserted.accepted());
    const std::optional<CloudRow> read = client.readEntity(m_table, QStringLiteral("versions"), rowKey);
    QVERIFY(read);
    // The Timestamp returned by the insert equals the stored one, which is what makes it usable as
    // a version.
    QCOMPARE(read->value(QStringLiteral("Timestamp")), inserted.timestamp);
    // status is compared as a long; an insert over an existing row gives 409.
    QCOMPARE(client.insert(m_table, row).status, 409L);

    row.setColumn(QStringLiteral("Value"), QStringLiteral("2"));
    const TableClient::WriteAnswer replaced = client.replace(m_table, row, EntityTag::forTimestamp(inserted.timestamp));
    QVERIFY(replaced.accepted());
    // A successful replace moves the row to a new Timestamp, so the old tag no longer matches.
    QVERIFY(replaced.timestamp != inserted.timestamp);
    row.setColumn(QStringLiteral("Value"), QStringLiteral("3"));
    // Reusing the first tag is refused with 412, and the stored value stays "2".
    QCOMPARE(client.replace(m_table, row, EntityTag::forTimestamp(inserted.timestamp)).status, 412L);
    QCOMPARE(client.readEntity(m_table, QStringLiteral("versions"), rowKey)->value(QStringLiteral("Value")), QStringLiteral("2"));
    // The tag "*" matches any version but still needs the row to exist, hence 404.
    QCOMPARE(client.replace(m_table, keyedRow(QStringLiteral("versions"), QStringLiteral("none")), "*").status, 404L);
}

// A merge changes the properties it carries, names beyond ASCII among them, and keeps the others; it is
// conditional on the version like a replace.
void TestTableClient::mergeKeepsWhatItDoesNotCarry()
{
    TableClient client(m_settings);
    const QString rowKey = QStringLiteral("merged");
    // This property name goes beyond ASCII and must be kept even though the merge does not send
    // it.
    const QString phone = QStringLiteral("Teléfono");
    CloudRow row = keyedRow(QStringLiteral("merges"), rowKey);
    row.setColumn(QStringLiteral("Descripcion"), QStringLiteral("Caja"));
    row.setColumn(phone, QStringLiteral("600 000 000"));
    row.setColumn(QStringLiteral("Notas"), QStringLiteral("llamar"));
    const TableClient::WriteAnswer inserted = client.insert(m_table, row);
    QVERIFY(inserted.accepted());

    CloudRow change = keyedRow(QStringLiteral("merges"), rowKey);
    change.setColumn(QStringLiteral("Descripcion"), QStringLiteral("Banco"));
    // An empty string is sent rather than a removal, so the column stays present with an empty
    // value.
    change.setColumn(QStringLiteral("Notas"), QString());
    const TableClient::WriteAnswer merged = client.merge(m_table, change, EntityTag::forTimestamp(inserted.timestamp));
    QVERIFY(merged.accepted());
    const CloudRow read = *client.readEntity(m_table, QStringLiteral("merges"), rowKey);
    QCOMPARE(read.value(QStringLiteral("Descripcion")), QStringLiteral("Banco"));
    QCOMPARE(read.value(phone), QStringLiteral("600 000 000"));
    // indexOf gives -1 for an absent column, so this proves Notas still exists.
    QCOMPARE(read.indexOf(QStringLiteral("Notas")) >= 0, true);
    QCOMPARE(read.value(QStringLiteral("Notas")), QString());
    QCOMPARE(read.value(QStringLiteral("Timestamp")), merged.timestamp);

    // The merge moved the row past the inserted Timestamp, so a second merge with that tag gets
    // 412.
    QCOMPARE(client.merge(m_table, change, EntityTag::forTimestamp(inserted.timestamp)).status, 412L);
    QCOMPARE(client.merge(m_table, keyedRow(QStringLiteral("merges"), QStringLiteral("none")), "*").status, 404L);
}

// A request that never left says so; one whose answer was cut after the store had it may have acted.
void TestTableClient::lostAnswerTold_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::newRow("nothing listens") << false;
    QTest::newRow("answer cut") << true;
}

void TestTableClient::lostAnswerTold()
{
    QFETCH(bool, reachable);
    // The proxy forwards to the real table endpoint and resets the first POST. The final check
    // expects the row to exist in the reachable case, so the reset comes after the store has the
    // insert. The proxy is only used in that case.
    FaultProxy proxy(m_settings.tableEndpoint);
    proxy.failAt("POST", 1, FaultProxy::Fault::Reset);
    CloudSettings settings = m_settings;
    settings.tableEndpoint = reachable ? proxy.url() : QStringLiteral("http://127.0.0.1:1/devstoreaccount1");
    // A unique row key per run keeps an earlier run's row from satisfying the final check.
    const CloudRow row = keyedRow(QStringLiteral("lost"), LocalCloudStore::uniqueName(QStringLiteral("r")));
    try {
        TableClient(settings).insert(m_table, row);
        QFAIL("no CloudError");
    } catch (const CloudError &error) {
        // answerLost is true only when the request got through to the store; a refused connection
        // gives false.
        QCOMPARE(error.answerLost(), reachable);
    }
    // The row exists exactly when the answer was lost, so answerLost means the insert may have
    // taken effect.
    QCOMPARE(bool(TableClient(m_settings).readEntity(m_table, QStringLiteral("lost"), row.value(QStringLiteral("RowKey")))),
             reachable);
}

void TestTableClient::filterValuesMatchOnlyThemselves_data()
{
    QTest::addColumn<QString>("partition");
    QTest::addColumn<QStringList>("expectedRows");
    QTest::newRow("inner quote") << "o'brien" << QStringList{QStringLiteral("o'brien")};
    QTest::newRow("quotes only") << "''" << QStringList{QStringLiteral("''")};
    // A value shaped to close the quote and add an "or" clause must match nothing. TableFilter
    // doubles its quotes, so it stays a single literal.
    QTest::newRow("condition smuggled in") << "x' or PartitionKey ne '" << QStringList();
    QTest::newRow("closing quote") << "ana'" << QStringList();
}

void TestTableClient::filterValuesMatchOnlyThemselves()
{
    QFETCH(QString, partition);
    QFETCH(QStringList, expectedRows);
    // A fresh table per data row holds exactly the three rows below, so nothing else can match.
    const QString table = LocalCloudStore::uniqueName(QStringLiteral("quoted"));
    TableClient client(m_settings);
    QVERIFY(client.createTable(table));
    for (const QString &key : {QStringLiteral("o'brien"), QStringLiteral("''"), QStringLiteral("ana")})
        QVERIFY(client.insertEntity(table, keyedRow(key, key)));
    const QString filter = TableFilter::equal(QStringLiteral("PartitionKey"), partition).text();
    QStringList found;
    for (const CloudRow &row : client.queryEntities(table, filter, 10).rows)
        found << row.value(QStringLiteral("RowKey"));
    QCOMPARE(found, expectedRows);
}

void TestTableClient::refusedQueryThrows_data()
{
    QTest::addColumn<bool>("missingTable");
    QTest::addColumn<QString>("filter");
    // A filter the store cannot parse and a table that does not exist both end in CloudError with
    // an HTTP status of 400 or above.
    QTest::newRow("incomplete filter") << false << "PartitionKey eq";
    QTest::newRow("missing table") << true << "PartitionKey eq 'p'";
}

void TestTableClient::refusedQueryThrows()
{
    QFETCH(bool, missingTable);
    QFETCH(QString, filter);
    const QString table = missingTable ? LocalCloudStore::uniqueName(QStringLiteral("missing")) : m_table;
    try {
        TableClient(m_settings).queryEntities(table, filter, 10);
        QFAIL("no CloudError");
    } catch (const CloudError &error) {
        QVERIFY2(error.httpStatus() >= 400, qPrintable(error.message()));
        // The error message names the table in upper case.
        QVERIFY2(error.message().contains(table.toUpper()), qPrintable(error.message()));
    }
}

void TestTableClient::unreachableEndpointThrows_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *operation : {"query", "insert", "update", "createTable"})
        QTest::newRow(operation) << QString::fromLatin1(operation);
}

void TestTableClient::unreachableEndpointThrows()
{
    QFETCH(QString, operation);
    CloudSettings closed = m_settings;
    // This points at port 1 on loopback, where nothing is expected to listen.
    closed.tableEndpoint = QStringLiteral("http://127.0.0.1:1/devstoreaccount1");
    TableClient client(closed);
    const CloudRow row = keyedRow(QStringLiteral("p"), QStringLiteral("r"));

    QElapsedTimer timer;
    timer.start();
    try {
        // Each operation uses the table "closed", which the message must show as "CLOSED".
        if (operation == QLatin1String("query"))
            client.queryEntities(QStringLiteral("closed"), QString(), 1);
        else if (operation == QLatin1String("insert"))
            client.insertEntity(QStringLiteral("closed"), row);
        else if (operation == QLatin1String("update"))
            client.updateEntity(QStringLiteral("closed"), row);
        else
            client.createTable(QStringLiteral("closed"));
        QFAIL("no CloudError");
    } catch (const CloudError &error) {
        QVERIFY2(error.message().contains(QLatin1String("CLOSED")), qPrintable(error.message()));
        // The account key must never appear in the error text.
        QVERIFY(!error.message().contains(m_settings.accountKey));
        // Status 0 means no HTTP answer was received.
        QCOMPARE(error.httpStatus(), 0);
    }
    // A refused connection must fail within five seconds rather than wait for a long timeout.
    QVERIFY(timer.elapsed() < 5000);
}

void TestTableClient::storeTimeOfAnswers_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QDateTime>("moment");
    // Dates from HTTP headers are read as UTC whatever the local zone.
    const QTimeZone utc = QTimeZone::utc();
    QTest::newRow("ordinary") << QByteArray("Tue, 06 Oct 2020 12:34:56 GMT")
                              << QDateTime(QDate(2020, 10, 6), QTime(12, 34, 56), utc);
    // Hours that do not exist, or exist twice, on a Madrid clock.
    QTest::newRow("spring gap") << QByteArray("Sun, 29 Mar 2026 02:30:00 GMT")
                                << QDateTime(QDate(2026, 3, 29), QTime(2, 30), utc);
    QTest::newRow("autumn repeat") << QByteArray("Sun, 25 Oct 2026 02:30:00 GMT")
                                   << QDateTime(QDate(2026, 10, 25), QTime(2, 30), utc);
    QTest::newRow("not a date") << QByteArray("yesterday") << QDateTime();
    // Only GMT is accepted; any other zone name gives an invalid QDateTime.
    QTest::newRow("other zone") << QByteArray("Tue, 06 Oct 2020 12:34:56 CET") << QDateTime();
}

void TestTableClient::storeTimeOfAnswers()
{
    QFETCH(QByteArray, header);
    QFETCH(QDateTime, moment);
    // The zone is switched before parsing, so any path through local time would hit the skipped
    // and repeated hours. It stays set for the later rows.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCOMPARE(SharedKeySigner::parseHttpDate(header), moment);

    // The store runs on this machine's clock.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QDateTime served = TableClient(m_settings).queryEntities(m_table, QString(), 1).serverTime;
    // HTTP dates carry whole seconds, so the lower bound drops the milliseconds of a moment one
    // second earlier. For example, 10:00:05.700 gives a bound of 10:00:04.000.
    QVERIFY(served >= before.addMSecs(-before.time().msec()) && served <= QDateTime::currentDateTimeUtc());
}

QTEST_GUILESS_MAIN(TestTableClient)
#include "tst_tableclient.moc"
