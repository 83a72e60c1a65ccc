/*
 * Tests SmtpSender end to end against local peer processes that the fixture starts once and stops
 * at the end: plain, STARTTLS and implicit-TLS peers that share one login, a peer that refuses
 * every message, and a peer that trickles its replies. Each test builds an SmtpAccount through
 * account(), sends a MailMessage, then reads what the peer stored through lastReceived() and
 * checks the envelope, headers and MIME tree with MailTreeReader. Failure cases expect a MailError
 * whose text contains a given Spanish phrase and never the password. The peers run for the whole
 * test case, so their folders keep messages from earlier tests, and lastReceived() must pick the
 * newest one.
 */
#include "MailError.h"
#include "MailTreeReader.h"
#include "PeerProcess.h"
#include "SmtpSender.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Test credentials of the local peers only.
const QString PeerUser = "usuario@example.com";
// The login peers get this password through the SMTP_PEER_PASSWORD environment variable, not as an
// argument, and failures() checks that no error message repeats it.
const QString PeerPassword = "clave-de-prueba";
// The three login peers get this address through --reject; adding it to a message must end in the
// 550 error that names it.
const QString RefusedRecipient = "rechazado@example.com";
// The spam peer answers the message data with this reply, and the expected error quotes it back in
// full.
const QString SpamRefusal = "554 5.7.1 Mensaje rechazado como spam";
} // namespace

// Its slots run in the order they are declared; the *_data slots feed the rows of the slot with
// the same name.
class TestSmtpSender : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullMessage();
    void securityModes_data();
    void securityModes();
    void headerInjection();
    void failures_data();
    void failures();
    void plainSendingNeedsNoCaFile();
    void givesUpOnATricklingServer();

private:
    // What a peer stored for one message: the raw bytes, and the JSON envelope with mail_from and
    // rcpt_tos. Both stay empty when the peer stored nothing or a file cannot be opened.
    struct Received {
        QByteArray raw;
        QJsonObject envelope;
    };

    // Maps a mode string to its peer process.
    const PeerProcess &peer(const QString &mode) const;
    // Builds the account used by most tests from the peer for this mode, with the shared user and
    // password.
    SmtpAccount account(const QString &mode, const QString &security) const;
    QString writeFile(const QString &name, const QByteArray &bytes);
    // Reads the newest message a peer stored.
    static Received lastReceived(const PeerProcess &peer);
    static MailMessage plainMessage(const QString &body);

    // The five peers live as long as the test object; none is restarted between tests.
    PeerProcess m_plain;
    PeerProcess m_startTls;
    PeerProcess m_implicitTls;
    PeerProcess m_spamRefusing;
    PeerProcess m_trickling;
    QTemporaryDir m_dir;
};

void TestSmtpSender::initTestCase()
{
    // Fixture files are written into m_dir, so a temporary folder that cannot be created stops the
    // whole run here.
    QVERIFY(m_dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SMTP_PEER_PASSWORD", PeerPassword);
    const QStringList login{"--user", PeerUser, "--reject", RefusedRecipient};
    // The plain, STARTTLS and implicit-TLS peers get the same user, password and refused
    // recipient, so one account() recipe fits each of them.
    QVERIFY(m_plain.start("smtp_peer.py", QStringList{"--mode", "plain"} + login, environment));
    QVERIFY(m_startTls.start("smtp_peer.py", QStringList{"--mode", "starttls"} + login, environment));
    QVERIFY(m_implicitTls.start("smtp_peer.py", QStringList{"--mode", "tls"} + login, environment));
    // The spam and trickling peers start without a login or a refused recipient.
    QVERIFY(m_spamRefusing.start("smtp_peer.py", {"--mode", "plain", "--refuse-data", SpamRefusal}));
    QVERIFY(m_trickling.start("trickle_peer.py", {"--protocol", "smtp"}));
}

void TestSmtpSender::cleanupTestCase()
{
    m_plain.stop();
    m_startTls.stop();
    m_implicitTls.stop();
    m_spamRefusing.stop();
    m_trickling.stop();
}

const PeerProcess &TestSmtpSender::peer(const QString &mode) const
{
    // Any mode other than "starttls", "tls" or "spam" falls back to the plain peer, including
    // "plain" itself.
    return mode == "starttls" ? m_startTls : mode == "tls" ? m_implicitTls : mode == "spam" ? m_spamRefusing : m_plain;
}

// An account for the peer of this mode; security "none", "starttls" or "implicit".
SmtpAccount TestSmtpSender::account(const QString &mode, const QString &security) const
{
    const PeerProcess &server = peer(mode);
    SmtpAccount account;
    account.host = "127.0.0.1";
    account.port = server.port();
    // Any other security string, such as "none", gives Security::None.
    account.security = security == "starttls" ? SmtpAccount::Security::StartTls
                       : security == "implicit" ? SmtpAccount::Security::ImplicitTls
                                                : SmtpAccount::Security::None;
    account.user = PeerUser;
    account.password = PeerPassword;
    // Only the TLS peers get their own cert.pem as an extra CA file. The other accounts leave it
    // empty, and the "ca" failure row clears it so that the certificate is no longer trusted.
    if (mode == "starttls" || mode == "tls")
        account.extraCaFile = server.folder().filePath("cert.pem");
    return account;
}

QString TestSmtpSender::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    // A missing or short write aborts the whole run with qFatal instead of failing a single test.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture file");
    return file.fileName();
}

TestSmtpSender::Received TestSmtpSender::lastReceived(const PeerProcess &peer)
{
    const QDir folder = peer.folder();
    // This relies on the peer naming its files 1.json, 2.json and so on, so the count names the
    // newest file. For example, three envelopes lead to 3.eml and 3.json.
    const QStringList envelopes = folder.entryList({"*.json"}, QDir::Files);
    Received received;
    if (envelopes.isEmpty())
        return received;
    const QString last = QString::number(envelopes.size());
    QFile raw(folder.filePath(last + ".eml"));
    QFile envelope(folder.filePath(last + ".json"));
    if (raw.open(QIODevice::ReadOnly) && envelope.open(QIODevice::ReadOnly)) {
        received.raw = raw.readAll();
        received.envelope = QJsonDocument::fromJson(envelope.readAll()).object();
    }
    return received;
}

MailMessage TestSmtpSender::plainMessage(const QString &body)
{
    MailMessage message;
    message.fromAddress = "yo@example.com";
    message.fromName = "Yo";
    message.to = {"tu@example.com"};
    message.subject = "Prueba";
    message.body = body;
    return message;
}

void TestSmtpSender::fullMessage()
{
    // Two small image files with different filler bytes give the HTML body local images to embed.
    QByteArray logoBytes("\x89PNG\r\n\x1a\n", 8);
    logoBytes += QByteArray(500, '\x07');
    const QString logo = writeFile("logo.png", logoBytes);
    const QString photo = writeFile("foto.jpg", QByteArray("\xff\xd8\xff", 3) + QByteArray(700, '\x09'));
    QByteArray attachmentBytes;
    // Because i * 7 is cut to a char and 7 shares no factor with 256, the 5000 bytes run through
    // every byte value. The peer's SHA-256 of the attachment is checked against them at the end.
    for (int i = 0; i < 5000; ++i)
        attachmentBytes += char(i * 7);
    // A non-ASCII file name checks that the name survives header encoding and comes back
    // unchanged.
    const QString attachment = writeFile(QString::fromUtf8("Declaración año 2024.pdf"), attachmentBytes);

    MailMessage message;
    message.fromAddress = "yo@example.com";
    message.fromName = QString::fromUtf8("José Núñez");
    // The leading and trailing spaces and the empty entry after the last semicolon must all drop
    // out, leaving the two addresses that the To check expects.
    message.to = MailMessage::splitAddresses(" ana@example.com ; luis@example.com ;");
    message.cc = {"copia@example.com"};
    message.bcc = {"oculta@example.com"};
    message.subject = QString::fromUtf8("Acción requerida: revisión de cuentas");
    message.body = QString(R"(<html><body><p>Hola</p><img src="%1"><img src="file://%2">)"
                           R"(<img src="http://example.com/web.png"><img src="no-existe.png"></body></html>)")
                       .arg(logo, photo);
    message.isHtml = true;
    message.attachments = {attachment};
    message.readReceipt = true;
    message.highPriority = true;

    // There is no try here, so any MailError thrown by send fails the test.
    SmtpSender(account("starttls", "starttls")).send(message);

    const Received received = lastReceived(m_startTls);
    QCOMPARE(received.envelope["mail_from"].toString(), "yo@example.com");
    // Bcc recipients appear only in the SMTP envelope, after To and Cc, and nowhere in the stored
    // bytes.
    QCOMPARE(received.envelope["rcpt_tos"].toArray(),
             QJsonArray({"ana@example.com", "luis@example.com", "copia@example.com", "oculta@example.com"}));
    QVERIFY(!received.raw.contains("oculta"));

    const QJsonObject mail = MailTreeReader::parse(received.raw);
    QCOMPARE(mail["subject"].toString(), message.subject);
    QCOMPARE(mail["from"].toArray(), QJsonArray({message.fromName, "yo@example.com"}));
    QCOMPARE(mail["to"].toArray(), QJsonArray({"ana@example.com", "luis@example.com"}));
    QCOMPARE(mail["cc"].toArray(), QJsonArray({"copia@example.com"}));
    QCOMPARE(MailTreeReader::headerValues(mail, "Bcc"), QStringList{});
    // readReceipt gives two receipt headers with the sender's address in angle brackets, and
    // highPriority gives X-Priority 1 and Importance High.
    QCOMPARE(MailTreeReader::headerValues(mail, "Disposition-Notification-To"), QStringList{"<yo@example.com>"});
    QCOMPARE(MailTreeReader::headerValues(mail, "Return-Receipt-To"), QStringList{"<yo@example.com>"});
    QCOMPARE(MailTreeReader::headerValues(mail, "X-Priority"), QStringList{"1"});
    QCOMPARE(MailTreeReader::headerValues(mail, "Importance"), QStringList{"High"});

    // mixed [ alternative [ plain, related [ html, logo, photo ] ], attachment ]
    const QJsonObject tree = mail["tree"].toObject();
    QCOMPARE(tree["type"].toString(), "multipart/mixed");
    const QJsonArray mixed = tree["parts"].toArray();
    QCOMPARE(mixed.size(), 2);
    QCOMPARE(mixed[0]["type"].toString(), "multipart/alternative");
    const QJsonArray alternative = mixed[0]["parts"].toArray();
    QCOMPARE(alternative.size(), 2);
    QCOMPARE(alternative[0]["type"].toString(), "text/plain");
    QCOMPARE(alternative[1]["type"].toString(), "multipart/related");
    const QJsonArray related = alternative[1]["parts"].toArray();
    QCOMPARE(related.size(), 3);
    QCOMPARE(related[0]["type"].toString(), "text/html");
    const QString html = related[0]["text"].toString();

    const QStringList files{logo, photo};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject image = related[i + 1].toObject();
        // A content ID is nine digits followed by the image's index. Capture 2 is the index, and
        // capture 1 is the whole ID that the HTML must name after cid:. For example, <1234567891>
        // belongs to the second image.
        const QRegularExpressionMatch id = QRegularExpression(R"(^<(\d{9}(\d+))>$)").match(image["content_id"].toString());
        QVERIFY2(id.hasMatch(), qPrintable(image["content_id"].toString()));
        QCOMPARE(id.captured(2).toInt(), i);
        QVERIFY(html.contains("<img src=\"cid:" + id.captured(1) + "\">"));
        QCOMPARE(image["disposition"].toString(), "inline");
        QCOMPARE(image["filename"].toString(), QFileInfo(files[i]).fileName());
    }
    // The local paths must be gone from the HTML once the images are embedded.
    QVERIFY(!html.contains(logo) && !html.contains(photo));
    QVERIFY(html.contains("<img src=\"http://example.com/web.png\">"));
    QVERIFY(html.contains("<img src=\"no-existe.png\">"));

    const QJsonObject attached = mixed[1].toObject();
    QCOMPARE(attached["disposition"].toString(), "attachment");
    QCOMPARE(attached["filename"].toString(), QString::fromUtf8("Declaración año 2024.pdf"));
    // The tree reader gives the hash as hex text, so it is compared with the hex form of the local
    // hash.
    QCOMPARE(attached["sha256"].toString().toLatin1(),
             QCryptographicHash::hash(attachmentBytes, QCryptographicHash::Sha256).toHex());
}

void TestSmtpSender::securityModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("security");

    QTest::newRow("none with the plain peer") << "plain" << "none";
    QTest::newRow("STARTTLS with the STARTTLS peer") << "starttls" << "starttls";
    QTest::newRow("implicit TLS with the TLS peer") << "tls" << "implicit";
}

void TestSmtpSender::securityModes()
{
    QFETCH(QString, mode);
    QFETCH(QString, security);
    // The line holding a single dot checks that the message data does not end early. The data tag
    // is added so that each row sends a different body.
    const QString body = QString::fromUtf8("Línea uno\n.\nLínea dos ") + QTest::currentDataTag();

    SmtpSender(account(mode, security)).send(plainMessage(body));

    const QJsonObject tree = MailTreeReader::parse(lastReceived(peer(mode)).raw)["tree"].toObject();
    QCOMPARE(tree["type"].toString(), "text/plain");
    QVERIFY(!tree.contains("parts"));
    // Bare line feeds become CRLF and one CRLF closes the body. For example, "uno\n.\ndos" comes
    // back as "uno\r\n.\r\ndos\r\n".
    QCOMPARE(tree["text"].toString(), QString(body).replace("\n", "\r\n") + "\r\n"); // closing line end
}

void TestSmtpSender::headerInjection()
{
    MailMessage message = plainMessage("Hola");
    // A CRLF in the subject tries to slip in a Bcc header.
    message.subject = "Hola\r\nBcc: intruso@evil.example";

    SmtpSender(account("plain", "none")).send(message);

    const Received received = lastReceived(m_plain);
    // The injected address must not reach the envelope either.
    QCOMPARE(received.envelope["rcpt_tos"].toArray(), QJsonArray({"tu@example.com"}));
    const QJsonObject mail = MailTreeReader::parse(received.raw);
    QCOMPARE(MailTreeReader::headerValues(mail, "Bcc"), QStringList{});
    // The CR and the LF each become one space, which gives the two spaces after "Hola".
    QCOMPARE(mail["subject"].toString(), "Hola  Bcc: intruso@evil.example");
}

void TestSmtpSender::failures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("security");
    // The change column names one thing failures() alters in the account or the message; an empty
    // value sends it as built.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");

    QTest::newRow("wrong password") << "starttls" << "starttls" << "password"
                                    << "rechazó el usuario o la contraseña (535";
    QTest::newRow("wrong password without TLS") << "plain" << "none" << "password"
                                                << "rechazó el usuario o la contraseña (535";
    QTest::newRow("refused recipient") << "plain" << "none" << "recipient"
                                       << "rechazó el destinatario " + RefusedRecipient + " (550";
    // The STARTTLS peer sent an unsecured session gets the 530 refusal, and the message must tell
    // the user to choose TLS.
    QTest::newRow("STARTTLS required by the server") << "starttls" << "none" << ""
                                                     << "exige una conexión segura (TLS): elija TLS en la configuración del correo (530";
    QTest::newRow("message refused as spam") << "spam" << "none" << "" << "rechazó el mensaje (" + SpamRefusal + ")";
    // Nothing listens on the port: the address is refused before any connection.
    QTest::newRow("bad recipient, checked first") << "plain" << "none" << "bad address"
                                                  << QString::fromUtf8("La dirección de correo «juan@» no es válida");
    QTest::newRow("nothing listening") << "plain" << "none" << "port" << "No se pudo conectar con el servidor de correo";
    // All three TLS faults, from a server that offers no STARTTLS to a plain server spoken to in
    // TLS, report the same secure-connection error.
    QTest::newRow("STARTTLS not offered") << "plain" << "starttls" << "" << "Fallo en la conexión segura (TLS)";
    QTest::newRow("untrusted certificate") << "tls" << "implicit" << "ca" << "Fallo en la conexión segura (TLS)";
    QTest::newRow("implicit TLS to a plain server") << "plain" << "implicit" << "" << "Fallo en la conexión segura (TLS)";
    QTest::newRow("unreadable attachment") << "plain" << "none" << "attachment" << "No se puede leer el archivo /nowhere/x.pdf";
    QTest::newRow("unreadable extra CA file") << "tls" << "implicit" << "cafile" << "No se puede leer el archivo /nowhere/ca.pem";
}

void TestSmtpSender::failures()
{
    QFETCH(QString, mode);
    QFETCH(QString, security);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    // The account comes from the mode and security of the row, then one field is spoiled according
    // to change.
    SmtpAccount server = account(mode, security);
    MailMessage message = plainMessage("Hola");
    if (change == "password")
        server.password = "otra";
    else if (change == "recipient")
        message.to << RefusedRecipient;
    else if (change == "port")
        server.port = 1;
    else if (change == "ca")
        server.extraCaFile.clear();
    else if (change == "cafile")
        server.extraCaFile = "/nowhere/ca.pem";
    else if (change == "attachment")
        message.attachments = {"/nowhere/x.pdf"};
    else if (change == "bad address") {
        // This reuses the unused port, so reaching the network would give the "cannot connect"
        // error instead of the address error.
        server.port = 1;
        message.to << "juan@";
    }

    try {
        SmtpSender(server).send(message);
        // Reaching this line means send returned without throwing.
        QFAIL("no MailError");
    } catch (const MailError &error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
        // Whatever went wrong, including a wrong password, the message must not repeat the peer's
        // password.
        QVERIFY(!error.message().contains(PeerPassword));
    }
}

void TestSmtpSender::plainSendingNeedsNoCaFile()
{
    SmtpAccount server = account("plain", "none");
    // With security "none" an unreadable CA path must be ignored, unlike the "unreadable extra CA
    // file" row, which fails under implicit TLS.
    server.extraCaFile = "/nowhere/ca.pem";
    SmtpSender(server).send(plainMessage("Sin TLS"));
    QCOMPARE(MailTreeReader::parse(lastReceived(m_plain).raw)["tree"].toObject()["text"].toString(), "Sin TLS\r\n");
}

// The server takes the whole mail, then answers a byte every half second: the call ends at its time limit.
void TestSmtpSender::givesUpOnATricklingServer()
{
    // The account has only a host and a port, with no user or password.
    SmtpAccount server;
    server.host = "127.0.0.1";
    server.port = m_trickling.port();
    try {
        // The second argument sets the time limit. Each byte arrives within half a second, so this
        // test can only pass if the limit of 1500 ms bounds the whole call.
        SmtpSender(server, std::chrono::milliseconds(1500)).send(plainMessage("Hola"));
        QFAIL("no MailError");
    } catch (const MailError &error) {
        QVERIFY2(error.message().contains("no respondió a tiempo"), qPrintable(error.message()));
    }
}

// The tests need no GUI, so a core application is enough; the moc include compiles the Q_OBJECT
// class that is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSmtpSender)
#include "tst_smtpsender.moc"
