/*
 * Tests the data module's mail sending against helper processes: three SMTP peers that differ only
 * in connection security, and an HTTP relay, each writing what it receives into its own folder.
 * All four start once in initTestCase, before the fixture exists, and serve every row. A
 * CONFIGURACION table created in the fixture's local database holds the one settings row, which
 * setSettings rewrites before each send to choose port, TLS word and receipt. The security test
 * parses the newest message a peer stored and checks its headers, and the relay test drives the
 * relay sends through ListSystemSettings.
 */
#include "DataModuleFixture.h"
#include "MailError.h"
#include "MailTreeReader.h"
#include "PeerProcess.h"
#include "TFDConnection.h"
#include "TFDTable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The login the SMTP peers accept; the password reaches them through the SMTP_PEER_PASSWORD
// environment variable, not through their command line.
const QString PeerUser = QStringLiteral("usuario@example.com");
const QString PeerPassword = QStringLiteral("clave-de-prueba");

// With n JSON envelopes in the peer's folder it opens n.eml, so the code relies on messages being
// numbered from 1 in arrival order; a missing file gives an empty array.
QByteArray lastMessage(const PeerProcess &peer)
{
    const QStringList envelopes = peer.folder().entryList({QStringLiteral("*.json")}, QDir::Files);
    QFile raw(peer.folder().filePath(QString::number(envelopes.size()) + QStringLiteral(".eml")));
    return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
}
}

// The data module's mail: the settings row decides account, security, receipt and priority.
class TestDataModuleMail : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    // Created in initTestCase after the peers start, over m_data's folder; the tests reach the
    // data module through it.
    std::unique_ptr<DataModuleFixture> m_fixture;
    // One peer for each connection mode plus the relay, each shared by all rows of the tests.
    PeerProcess m_plain, m_startTls, m_implicitTls, m_relay;

    // Deletes every settings row and inserts row '1' with the given port, TLS word and receipt
    // flag, always with high priority, the trailing 1; Refresh makes the module's Configuracion
    // table see the new row.
    void setSettings(const QString &tls, int port, bool receipt)
    {
        TFDConnection *db = (*m_fixture)->FDConnectionLocal;
        db->ExecSQL(QStringLiteral("DELETE FROM CONFIGURACION"));
        // The bound values fill the question marks in order: port, TLS word, user, password and
        // receipt, the last stored as 1 or 0 in the BIT column.
        db->ExecSQL(QStringLiteral("INSERT INTO CONFIGURACION VALUES ('1', 'Ana Pérez', 'ana@example.com', '127.0.0.1', ?, ?, ?, ?, ?, 1)"),
                    {port, tls, PeerUser, PeerPassword, receipt ? 1 : 0});
        (*m_fixture)->Configuracion->Refresh();
    }

private slots:
    void initTestCase()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SMTP_PEER_PASSWORD"), PeerPassword);
        const QStringList login{QStringLiteral("--user"), PeerUser};
        QVERIFY(m_plain.start(QStringLiteral("smtp_peer.py"), QStringList{QStringLiteral("--mode"), QStringLiteral("plain")} + login, environment));
        QVERIFY(m_startTls.start(QStringLiteral("smtp_peer.py"), QStringList{QStringLiteral("--mode"), QStringLiteral("starttls")} + login, environment));
        QVERIFY(m_implicitTls.start(QStringLiteral("smtp_peer.py"), QStringList{QStringLiteral("--mode"), QStringLiteral("tls")} + login, environment));
        // The relay answers every request with status 500 and the body "recibido"; the relay test
        // shows one send returning that body and another returning an empty string for the same
        // answer.
        QVERIFY(m_relay.start(QStringLiteral("relay_peer.py"), {QStringLiteral("--status"), QStringLiteral("500"),
                                                               QStringLiteral("--answer"), QStringLiteral("recibido")}));
        // The column order of CONFIGURACION below has to match the positional INSERT in
        // setSettings.
        m_fixture = std::make_unique<DataModuleFixture>(m_data.path());
        (*m_fixture)->FDConnectionLocal->ExecSQL(QStringLiteral(
            "CREATE TABLE CONFIGURACION(RowKey NVARCHAR(255) PRIMARY KEY, SMTPNombre NVARCHAR(255), SMTPEmail NVARCHAR(255), "
            "SMTPServidor NVARCHAR(255), SMTPPuerto FLOAT, SMTPTLS NVARCHAR(255), SMTPUsuario NVARCHAR(255), "
            "SMTPPassword NVARCHAR(255), SMTPConfirmacion BIT, SMTPPrioridadAlta BIT)"));
        (*m_fixture)->Configuracion->setTableName(QStringLiteral("CONFIGURACION"));
        (*m_fixture)->Configuracion->Open();
    }

    // The TLS word is matched case-sensitively: "TLS" leads to the STARTTLS peer, "SSL" to
    // implicit TLS, and anything else, "tls" included, to the plain peer.
    void securityBySetting_data()
    {
        QTest::addColumn<QString>("tls");
        QTest::addColumn<QString>("peer");
        QTest::newRow("explicit TLS") << "TLS" << "starttls";
        QTest::newRow("implicit TLS") << "SSL" << "tls";
        QTest::newRow("unencrypted") << "" << "plain";
        QTest::newRow("lower case is no TLS") << "tls" << "plain";
    }
    void securityBySetting()
    {
        QFETCH(QString, tls);
        QFETCH(QString, peer);
        // For a TLS peer the fixture gets that peer's own certificate as an extra CA file, so the
        // handshake can be verified; the plain peer needs none.
        const PeerProcess &server = peer == QLatin1String("plain") ? m_plain : peer == QLatin1String("tls") ? m_implicitTls : m_startTls;
        (*m_fixture)->sSmtpExtraCaFile = peer == QLatin1String("plain") ? QString() : server.folder().filePath(QStringLiteral("cert.pem"));
        // A receipt is requested only with the STARTTLS peer, so the Disposition-Notification-To
        // check covers both one header and none.
        setSettings(tls, server.port(), peer == QLatin1String("starttls"));
        // The To text has spaces and a trailing semicolon, yet the message must carry exactly two
        // To addresses; the send must return an empty string.
        QCOMPARE((*m_fixture)->SendEmailIndy(QStringLiteral(" uno@example.com ; dos@example.com ;"), QStringLiteral("Informe de gastos"),
                                             QStringLiteral("Hola"), QStringLiteral(" ; "), QStringLiteral("copia@example.com"),
                                             QStringLiteral("oculta@example.com")),
                 QString());
        const QJsonObject mail = MailTreeReader::parse(lastMessage(server));
        QCOMPARE(mail[QStringLiteral("subject")].toString(), QStringLiteral("Informe de gastos"));
        QCOMPARE(mail[QStringLiteral("to")].toArray().size(), 2);
        // X-Priority is 1 in every row because setSettings always stores high priority.
        QCOMPARE(MailTreeReader::headerValues(mail, QStringLiteral("X-Priority")).value(0), QStringLiteral("1"));
        QCOMPARE(MailTreeReader::headerValues(mail, QStringLiteral("Disposition-Notification-To")).size(),
                 peer == QLatin1String("starttls") ? 1 : 0);
        // The blind copy must reach the peer without a Bcc header in the stored message.
        QVERIFY(MailTreeReader::headerValues(mail, QStringLiteral("Bcc")).isEmpty());
    }

    void relay()
    {
        auto &module = *m_fixture->module();
        // An empty list of system settings leaves the relay send with no URL, so the first call
        // must throw MailError.
        module.ListSystemSettings = std::make_unique<QList<CloudRow>>();
        QVERIFY_THROWS_EXCEPTION(MailError, module.SendEmailBrevane(QStringLiteral("a@example.com"), QStringLiteral("s"),
                                                                    QStringLiteral("b"), QString(), QString(), QString()));
        CloudRow settings;
        // The relay URL is looked up in a row whose PartitionKey is "system", under the column
        // sendfromurl.
        settings.setColumn(QStringLiteral("PartitionKey"), QStringLiteral("system"));
        settings.setColumn(QStringLiteral("sendfromurl"), QStringLiteral("http://127.0.0.1:%1/relay").arg(m_relay.port()));
        module.ListSystemSettings->append(settings);
        QCOMPARE(module.SendEmailBrevane(QStringLiteral("a@example.com"), QStringLiteral("Fondalia - Nueva cuenta"),
                                         QStringLiteral("Código: 012345"), QString(), QStringLiteral("copia@example.com"), QString()),
                 QStringLiteral("recibido"));
        QCOMPARE(module.SendEmailApp(QStringLiteral("a@example.com"), QStringLiteral("s"), QStringLiteral("b"), QString(), QString(), QString()),
                 QString());
        // Both sends reached the relay, and each left one .body file in its folder.
        QCOMPARE(m_relay.folder().entryList({QStringLiteral("*.body")}, QDir::Files).size(), 2);
    }

    void imageSources()
    {
        // ExtractImageSources appends to the list it is given, so "kept" must stay first.
        QStringList sources{QStringLiteral("kept")};
        ExtractImageSources(QStringLiteral("<p><IMG SRC=\"a.png\"><img alt='x' src='b.png'><img src=\"file://c.png\" /></p>"), sources);
        QCOMPARE(sources, (QStringList{QStringLiteral("kept"), QStringLiteral("a.png"), QStringLiteral("file://c.png")}));
    }
};

QTEST_GUILESS_MAIN(TestDataModuleMail)
#include "tst_datamodulemail.moc"
