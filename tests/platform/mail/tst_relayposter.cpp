#include "MailError.h"
#include "MailTreeReader.h"
#include "PeerProcess.h"
#include "RelayPoster.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

class TestRelayPoster : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form_data();
    void form();
    void answerWhateverStatus_data();
    void answerWhateverStatus();
    void unreachable();
    void givesUpOnATricklingRelay();

private:
    static QString url(const PeerProcess &peer);
    // The fields of the last form the peer received, as [name, value] pairs.
    static QList<QPair<QString, QString>> lastForm(const PeerProcess &peer);

    PeerProcess m_accepting;
    PeerProcess m_failing;
    PeerProcess m_trickling;
};

void TestRelayPoster::initTestCase()
{
    QVERIFY(m_accepting.start("relay_peer.py", {"--status", "200", "--answer", QString::fromUtf8("código enviado")}));
    QVERIFY(m_failing.start("relay_peer.py", {"--status", "500", "--answer", "fallo interno"}));
    QVERIFY(m_trickling.start("trickle_peer.py", {"--protocol", "http"}));
}

void TestRelayPoster::cleanupTestCase()
{
    m_accepting.stop();
    m_failing.stop();
    m_trickling.stop();
}

QString TestRelayPoster::url(const PeerProcess &peer)
{
    return QString("http://127.0.0.1:%1/send").arg(peer.port());
}

QList<QPair<QString, QString>> TestRelayPoster::lastForm(const PeerProcess &peer)
{
    const QDir folder = peer.folder();
    const QString last = QString::number(folder.entryList({"*.type"}, QDir::Files).size());
    QFile type(folder.filePath(last + ".type"));
    QFile body(folder.filePath(last + ".body"));
    if (!type.open(QIODevice::ReadOnly) || !body.open(QIODevice::ReadOnly))
        return {};
    const QByteArray contentType = type.readAll();
    if (!contentType.startsWith("multipart/form-data; boundary="))
        return {};
    const QJsonObject tree = MailTreeReader::parse("Content-Type: " + contentType + "\r\n\r\n" + body.readAll())["tree"].toObject();
    QList<QPair<QString, QString>> fields;
    for (const QJsonValue &part : tree["parts"].toArray())
        fields << qMakePair(part["name"].toString(), part["text"].toString());
    return fields;
}

void TestRelayPoster::form_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("bodyField");

    QTest::newRow("short text") << "Su código es 123456" << "Texto";
    QTest::newRow("text over 57 bytes")
        << QString::fromUtf8("Estimado usuario: su contraseña es «ñandú-2024». Un saludo.\nEl equipo.").repeated(4) << "Texto";
    QTest::newRow("a lone < is text") << "a < b" << "Texto";
    QTest::newRow("closing tag makes HTML") << "Hola</p>" << "Html";
    QTest::newRow("HTML") << QString("<html><body><p>Código: <b>654321</b></p></body></html>").repeated(3) << "Html";
}

void TestRelayPoster::form()
{
    QFETCH(QString, body);
    QFETCH(QString, bodyField);
    const QString subject = QString::fromUtf8("Código de activación");

    QCOMPARE(RelayPoster(url(m_accepting)).post("ana@example.com", "copia@example.com", "", subject, body),
             QString::fromUtf8("código enviado"));

    const QList<QPair<QString, QString>> fields = lastForm(m_accepting);
    QCOMPARE(fields.size(), 5);
    const QList<QPair<QString, QString>> texts{{"Para", "ana@example.com"}, {"CC", "copia@example.com"},
                                                {"BCC", ""}, {"Asunto", subject}};
    QCOMPARE(fields.mid(0, 4), texts);
    QCOMPARE(fields[4].first, bodyField);

    const QStringList lines = fields[4].second.split("\r\n");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY(!lines[i].contains('\n') && !lines[i].contains('\r'));
        QVERIFY2(i + 1 == lines.size() ? lines[i].size() <= 76 : lines[i].size() == 76, qPrintable(lines[i]));
    }
    QCOMPARE(lines.size(), (body.toUtf8().size() + 56) / 57);
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(lines.join("").toLatin1())), body);
}

void TestRelayPoster::answerWhateverStatus_data()
{
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QString>("answer");

    QTest::newRow("200") << false << QString::fromUtf8("código enviado");
    QTest::newRow("500") << true << "fallo interno";
}

void TestRelayPoster::answerWhateverStatus()
{
    QFETCH(bool, failing);
    QFETCH(QString, answer);
    const RelayPoster poster(url(failing ? m_failing : m_accepting));
    QCOMPARE(poster.post("ana@example.com", "", "", "Asunto", "Texto"), answer);
}

void TestRelayPoster::unreachable()
{
    try {
        RelayPoster("http://127.0.0.1:1/send").post("ana@example.com", "", "", "Asunto", "Texto");
        QFAIL("no MailError");
    } catch (const MailError &error) {
        QVERIFY2(error.message().startsWith("No se pudo conectar con el servicio de correo"), qPrintable(error.message()));
    }
}

// The relay answers a byte every half second: the call ends at its time limit.
void TestRelayPoster::givesUpOnATricklingRelay()
{
    try {
        RelayPoster(url(m_trickling), std::chrono::milliseconds(1500)).post("ana@example.com", "", "", "Asunto", "Texto");
        QFAIL("no MailError");
    } catch (const MailError &error) {
        QVERIFY2(error.message().startsWith("El servicio de correo no respondió a tiempo"), qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(TestRelayPoster)
#include "tst_relayposter.moc"
