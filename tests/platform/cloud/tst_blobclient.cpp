/*
 * Exercises a blob client against a local store configured by LocalCloudStore. initTestCase
 * creates one uniquely named container that every later test writes into, so it must run first,
 * which QtTest guarantees. Round trips check that bytes come back exact whatever the name, content
 * or size. Missing blobs and missing containers report false. An unreachable endpoint or a
 * rejected key throws CloudError, which carries the HTTP status and the blob path.
 */
#include "BlobClient.h"
#include "CloudError.h"
#include "LocalCloudStore.h"

#include <QtTest>

class TestBlobClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void putGetRoundTrip_data();
    void putGetRoundTrip();
    void deleteAndMissing();
    void unusableAnswersThrow_data();
    void unusableAnswersThrow();

private:
    CloudSettings m_settings;
    QString m_container;
};

void TestBlobClient::initTestCase()
{
    m_settings = LocalCloudStore::settings();
    // A store without complete settings stops the whole run here with the notConfigured text, so
    // each test does not fail on its own.
    QVERIFY2(m_settings.isComplete(), LocalCloudStore::notConfigured);
    m_container = LocalCloudStore::uniqueName(QStringLiteral("blobs"));
    BlobClient client(m_settings);
    QVERIFY(client.createContainer(m_container));
    // The second call on the same name must also return true, so creating a container that already
    // exists is not an error for callers.
    QVERIFY2(client.createContainer(m_container), "an existing container counts as created");
}

void TestBlobClient::putGetRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");

    // The size is 1 MiB plus 7 bytes, so it is not a round power of two. Only every third byte
    // (index 0, 3, 6, ...) gets a random value and the rest stay zero. The fixed seed gives the
    // same content on every run.
    QByteArray binary(1024 * 1024 + 7, '\0');
    QRandomGenerator generator(7979);
    for (qsizetype i = 0; i < binary.size(); i += 3)
        binary[i] = char(generator.bounded(256));
    QTest::newRow("binary with zero bytes") << "snapshot.zip" << binary << QByteArray("application/zip");
    // The folder separator and '@' travel in the blob name. The 8-byte value holds an embedded
    // zero, hence the explicit length.
    QTest::newRow("e-mail and folder") << "user@x.com/7979-01.zip" << QByteArray("zip\0data", 8) << QByteArray();
    QTest::newRow("spaces and accents") << QString::fromUtf8("carpeta con espacio/ñandú+(1).bin") << QByteArray("x")
                                        << QByteArray("text/plain");
    QTest::newRow("empty") << "empty.bin" << QByteArray() << QByteArray();
}

void TestBlobClient::putGetRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);

    BlobClient client(m_settings);
    QList<QPair<QByteArray, QByteArray>> headers;
    // An empty content type sends no header, so those rows check the default.
    if (!contentType.isEmpty())
        headers.append({QByteArray("x-ms-blob-content-type"), contentType});
    // A metadata value with leading and trailing spaces is sent as given, and the put must still
    // succeed.
    headers.append({QByteArray("x-ms-meta-Origin"), QByteArray(" test run ")});
    QVERIFY(client.putBlockBlob(m_container, name, bytes, headers));

    // The buffer is prefilled so that a getBlob that appended instead of replacing would fail the
    // size check.
    QByteArray read("stale");
    QVERIFY(client.getBlob(m_container, name, read));
    QCOMPARE(read.size(), bytes.size());
    QVERIFY(read == bytes);
}

void TestBlobClient::deleteAndMissing()
{
    const QString name = QStringLiteral("user@x.com/doomed.bin");
    BlobClient client(m_settings);
    QVERIFY(client.putBlockBlob(m_container, name, QByteArray("bytes")));
    QVERIFY(client.deleteBlob(m_container, name));

    QByteArray read;
    // Missing targets give false rather than a CloudError, unlike the unreachable and rejected
    // cases below.
    QVERIFY2(!client.getBlob(m_container, name, read), "get of a deleted blob");
    QVERIFY2(!client.deleteBlob(m_container, name), "delete of a missing blob");
    QVERIFY2(!client.getBlob(LocalCloudStore::uniqueName(QStringLiteral("nocontainer")), name, read),
             "get from a missing container");
}

void TestBlobClient::unusableAnswersThrow_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("status");
    // Status 0 means no HTTP answer arrived at all. Port 1 on loopback is taken to have no
    // listener.
    QTest::newRow("closed port") << "http://127.0.0.1:1/devstoreaccount1" << QString() << 0;
    // This is a well-formed Base64 key of 64 bytes that does not match the account, so the store
    // answers 403. An empty cell in either column keeps the configured value.
    QTest::newRow("wrong key") << QString() << QString::fromLatin1(QByteArray(64, 'k').toBase64()) << 403;
}

void TestBlobClient::unusableAnswersThrow()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, key);
    QFETCH(int, status);

    CloudSettings settings = m_settings;
    if (!endpoint.isEmpty())
        settings.blobEndpoint = endpoint;
    if (!key.isEmpty())
        settings.accountKey = key;
    BlobClient client(settings);
    QByteArray read;
    // In these cases getBlob must throw rather than return false as it does for a missing blob.
    QVERIFY_THROWS_EXCEPTION(CloudError, client.getBlob(m_container, QStringLiteral("any"), read));
    // Delete is checked by hand rather than with the macro so that the caught error can be
    // inspected. Its status must match the row, and its message must name container/any.
    try {
        client.deleteBlob(m_container, QStringLiteral("any"));
        QFAIL("no CloudError");
    } catch (const CloudError &error) {
        QCOMPARE(error.httpStatus(), status);
        QVERIFY2(error.message().contains(m_container + QLatin1String("/any")), qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(TestBlobClient)
#include "tst_blobclient.moc"
