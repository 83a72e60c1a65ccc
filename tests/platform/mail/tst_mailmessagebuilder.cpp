#include "MailError.h"
#include "MailMessageBuilder.h"
#include "MailTreeReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

class TestMailMessageBuilder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void split_data();
    void split();
    void plainBody_data();
    void plainBody();
    void readableTextOfHtml_data();
    void readableTextOfHtml();
    void inlineImages_data();
    void inlineImages();
    void unreadableFile_data();
    void unreadableFile();
    void nonImageSourceNotRead_data();
    void nonImageSourceNotRead();
    void attachments();
    void encodedHeaders_data();
    void encodedHeaders();
    void headerInjection_data();
    void headerInjection();
    void optionalHeaders_data();
    void optionalHeaders();
    void bccOnlyInEnvelope();
    void namedAddresses();
    void badAddresses_data();
    void badAddresses();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    QString withFiles(QString text) const;
    static MailMessage baseMessage();
    static QStringList headerLines(const QByteArray &raw);

    QTemporaryDir m_dir;
    QString m_logo;
    QString m_photo;
};

void TestMailMessageBuilder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_logo = writeFile("logo.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, '\x01'));
    m_photo = writeFile("foto.jpg", QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(200, '\x02'));
}

QString TestMailMessageBuilder::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture file");
    return file.fileName();
}

QString TestMailMessageBuilder::withFiles(QString text) const
{
    return text.replace("{logo}", m_logo).replace("{photo}", m_photo).replace("{dir}", m_dir.path());
}

MailMessage TestMailMessageBuilder::baseMessage()
{
    MailMessage message;
    message.fromAddress = "yo@example.com";
    message.fromName = "Yo";
    message.to = {"tu@example.com"};
    message.subject = "Prueba";
    message.body = "Hola";
    return message;
}

QStringList TestMailMessageBuilder::headerLines(const QByteArray &raw)
{
    return QString::fromUtf8(raw.left(raw.indexOf("\r\n\r\n"))).split("\r\n");
}

static QByteArray sha256Hex(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

void TestMailMessageBuilder::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("files");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("blanks and trailing separator")
        << " a@x.com ;  b@y.com ;" << false << QStringList{"a@x.com", "b@y.com"};
    QTest::newRow("comma stays in a display name")
        << "\"Pérez, Juan\" <juan@x.com>;b@y.com" << false << QStringList{"\"Pérez, Juan\" <juan@x.com>", "b@y.com"};
    QTest::newRow("control characters trimmed") << "\ta@x.com\r\n;" << false << QStringList{"a@x.com"};
    QTest::newRow("only separators") << " ; ;; " << false << QStringList{};
    QTest::newRow("comma kept in file paths") << "/tmp/a,b.pdf; /tmp/c.pdf" << true << QStringList{"/tmp/a,b.pdf", "/tmp/c.pdf"};
    QTest::newRow("no files") << " ;  ; " << true << QStringList{};
}

void TestMailMessageBuilder::split()
{
    QFETCH(QString, text);
    QFETCH(bool, files);
    QFETCH(QStringList, pieces);
    QCOMPARE(files ? MailMessage::splitFiles(text) : MailMessage::splitAddresses(text), pieces);
}

void TestMailMessageBuilder::plainBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("simple") << "Hola" << "Hola";
    QTest::newRow("mixed line ends") << "uno\ndos\rtres\r\ncuatro\n" << "uno\r\ndos\r\ntres\r\ncuatro\r\n";
    QTest::newRow("long line") << QString(300, 'x') << QString(300, 'x');
    QTest::newRow("long line of non-ASCII") << QString(120, QChar(0xF1)) << QString(120, QChar(0xF1));
    QTest::newRow("blanks at line ends") << "fin \nfin\t\n" << "fin \r\nfin\t\r\n";
    QTest::newRow("equals, dots and symbols") << "a=b\n.\n=41 €  🙂" << "a=b\r\n.\r\n=41 €  🙂";
}

void TestMailMessageBuilder::plainBody()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    MailMessage message = baseMessage();
    message.body = body;
    const QByteArray raw = MailMessageBuilder::build(message);

    const QJsonObject tree = MailTreeReader::parse(raw)["tree"].toObject();
    QCOMPARE(tree["type"].toString(), "text/plain");
    QCOMPARE(tree["charset"].toString(), "utf-8");
    QCOMPARE(tree["cte"].toString(), "quoted-printable");
    QVERIFY(!tree.contains("parts"));
    QCOMPARE(tree["text"].toString(), expected + "\r\n"); // plus the line end that closes the message
    QCOMPARE(raw.count('\n'), raw.count("\r\n"));
    QCOMPARE(raw.count('\r'), raw.count("\r\n"));
    for (const QByteArray &line : raw.split('\n'))
        QVERIFY2(line.size() <= 77, line.constData());
}

// The plain alternative of an HTML mail is its readable text, not its markup.
void TestMailMessageBuilder::readableTextOfHtml_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    QTest::newRow("paragraphs") << "<p>Hola <b>Ana</b>,</p><p>Adiós</p>" << "Hola Ana,\n\nAdiós";
    QTest::newRow("line breaks") << "<p>uno<br>dos<br/>tres</p>" << "uno\ndos\ntres";
    QTest::newRow("heading and text") << "<h1>Título</h1>Texto" << "Título\n\nTexto";
    QTest::newRow("link followed by its address")
        << R"(<p>Vea <a href="https://example.com/f?a=1&amp;b=2">la factura</a>.</p>)"
        << "Vea la factura <https://example.com/f?a=1&b=2>.";
    QTest::newRow("link that shows its address") << R"(<a href="https://example.com">https://example.com</a>)"
                                                 << "https://example.com";
    QTest::newRow("mail link that shows its address") << R"(<a href='mailto:ana@example.com'>ana@example.com</a>)"
                                                      << "ana@example.com";
    QTest::newRow("list") << "<ul><li>uno</li><li>dos</li></ul>" << "- uno\n- dos";
    QTest::newRow("table") << "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>" << "A\tB\n1\t2";
    QTest::newRow("entities and blanks") << "<div>  a&nbsp;&lt;b&gt;  &amp;\n c &#241; &#xE9; &eacute;</div>" << "a <b> & c ñ é é";
    QTest::newRow("preformatted") << "<pre>a  b\n  c</pre>" << "a  b\n  c";
    QTest::newRow("head, scripts and comments left out")
        << "<html><head><title>T</title><style>p{}</style></head><body><!-- nota --><p>Texto</p>"
           "<script>alert('<p>')</script></body></html>"
        << "Texto";
    QTest::newRow("only a blank paragraph") << "<html><body><p>&nbsp;</p></body></html>" << "";
    QTest::newRow("image gives its text") << R"(<p>Logo: <img alt="Fondalia" src="cid:1"></p>)" << "Logo: Fondalia";
}

void TestMailMessageBuilder::readableTextOfHtml()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    MailMessage message = baseMessage();
    message.body = html;
    message.isHtml = true;
    const QJsonObject tree = MailTreeReader::parse(MailMessageBuilder::build(message))["tree"].toObject();
    const QJsonObject plain = tree["parts"].toArray()[0].toObject();
    QCOMPARE(plain["type"].toString(), "text/plain");
    QCOMPARE(plain["text"].toString().remove(QLatin1Char('\r')), text);
}

void TestMailMessageBuilder::inlineImages_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QList<int>>("indexes");        // source index of each inline part, in order
    QTest::addColumn<QList<int>>("referenced");     // of those, the ones the HTML refers to
    QTest::addColumn<QStringList>("files");         // file of each inline part
    QTest::addColumn<QStringList>("untouched");     // texts still in the HTML

    QTest::newRow("path and file url")
        << R"(<p><img src="{logo}"> <img src="file://{photo}"></p>)" << QList<int>{0, 1} << QList<int>{0, 1}
        << QStringList{"{logo}", "{photo}"} << QStringList{};
    QTest::newRow("web and missing sources consume indexes")
        << R"(<img src="http://example.com/w.png"><img src="falta.png"><img src="{logo}"></p>)"
        << QList<int>{2} << QList<int>{2} << QStringList{"{logo}"}
        << QStringList{"http://example.com/w.png", "falta.png"};
    QTest::newRow("same image twice")
        << R"(<img src="{logo}"><p><img src="{logo}"></p>)" << QList<int>{0, 1} << QList<int>{0}
        << QStringList{"{logo}", "{logo}"} << QStringList{};
    QTest::newRow("file url in upper case")
        << R"(<img src="FILE://{photo}"></p>)" << QList<int>{0} << QList<int>{0} << QStringList{"{photo}"}
        << QStringList{};
    QTest::newRow("single-quoted source stays")
        << R"(<img src='{logo}'></p>)" << QList<int>{} << QList<int>{} << QStringList{}
        << QStringList{"src='{logo}'"};
}

void TestMailMessageBuilder::inlineImages()
{
    QFETCH(QString, html);
    QFETCH(QList<int>, indexes);
    QFETCH(QList<int>, referenced);
    QFETCH(QStringList, files);
    QFETCH(QStringList, untouched);
    MailMessage message = baseMessage();
    message.body = withFiles(html);
    message.isHtml = true;

    const QJsonObject tree = MailTreeReader::parse(MailMessageBuilder::build(message))["tree"].toObject();
    QCOMPARE(tree["type"].toString(), "multipart/alternative");
    const QJsonArray alternatives = tree["parts"].toArray();
    QCOMPARE(alternatives.size(), 2);
    QCOMPARE(alternatives[0]["type"].toString(), "text/plain");
    QJsonObject htmlPart = alternatives[1].toObject();
    QJsonArray images;
    if (!indexes.isEmpty()) {
        QCOMPARE(htmlPart["type"].toString(), "multipart/related");
        images = htmlPart["parts"].toArray();
        htmlPart = images.takeAt(0).toObject();
    }
    QCOMPARE(htmlPart["type"].toString(), "text/html");
    QCOMPARE(htmlPart["charset"].toString(), "utf-8");
    const QString sentHtml = htmlPart["text"].toString();
    QVERIFY(!alternatives[0]["text"].toString().contains(QLatin1String("<img")));

    QCOMPARE(images.size(), indexes.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QJsonObject image = images[i].toObject();
        const QRegularExpressionMatch id =
            QRegularExpression(R"(^<((\d{9})(\d+))>$)").match(image["content_id"].toString());
        QVERIFY2(id.hasMatch(), qPrintable(image["content_id"].toString()));
        QVERIFY(QTime::fromString(id.captured(2), "hhmmsszzz").isValid());
        QCOMPARE(id.captured(3).toInt(), indexes[i]);
        QCOMPARE(image["disposition"].toString(), "inline");
        QCOMPARE(image["sha256"].toString().toLatin1(), sha256Hex(withFiles(files[i])));
        QCOMPARE(sentHtml.contains("src=\"cid:" + id.captured(1) + "\""), referenced.contains(indexes[i]));
    }
    for (const QString &text : untouched)
        QVERIFY(sentHtml.contains(withFiles(text)));
    if (untouched.isEmpty())
        QVERIFY(!sentHtml.contains(m_dir.path()));
}

void TestMailMessageBuilder::unreadableFile_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("attachment");
    QTest::addColumn<QString>("named");

    QTest::newRow("drive path of no file") << R"(<img src="C:\Fotos\logo.png"></p>)" << "" << R"(C:\Fotos\logo.png)";
    QTest::newRow("file url of no file") << R"(<img src="file:///nowhere/logo.png"></p>)" << "" << "/nowhere/logo.png";
    QTest::newRow("missing attachment") << "" << "/nowhere/factura.pdf" << "/nowhere/factura.pdf";
    QTest::newRow("attachment is a folder") << "" << "{dir}" << "{dir}";
}

void TestMailMessageBuilder::unreadableFile()
{
    QFETCH(QString, html);
    QFETCH(QString, attachment);
    QFETCH(QString, named);
    MailMessage message = baseMessage();
    if (!html.isEmpty()) {
        message.body = html;
        message.isHtml = true;
    }
    if (!attachment.isEmpty())
        message.attachments = {withFiles(attachment)};
    try {
        MailMessageBuilder::build(message);
        QFAIL("no MailError");
    } catch (const MailError &error) {
        QVERIFY2(error.message().startsWith("No se puede leer el archivo"), qPrintable(error.message()));
        QVERIFY2(error.message().contains(withFiles(named)), qPrintable(error.message()));
    }
}

// HTML from elsewhere may name any local file as an image: only images are read into the mail.
void TestMailMessageBuilder::nonImageSourceNotRead_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("named");

    QTest::newRow("text file by path") << R"(<img src="{logo}"><img src="{dir}/clave">)" << "{dir}/clave";
    QTest::newRow("text file by file url") << R"(<img src="file://{dir}/clave">)" << "{dir}/clave";
    QTest::newRow("text named like an image") << R"(<img src="{dir}/clave.png">)" << "{dir}/clave.png";
}

void TestMailMessageBuilder::nonImageSourceNotRead()
{
    QFETCH(QString, html);
    QFETCH(QString, named);
    writeFile("clave", "-----BEGIN PRIVATE KEY-----\nsecreto\n");
    writeFile("clave.png", "-----BEGIN PRIVATE KEY-----\nsecreto\n");
    MailMessage message = baseMessage();
    message.body = withFiles(html);
    message.isHtml = true;
    try {
        MailMessageBuilder::build(message);
        QFAIL("no MailError");
    } catch (const MailError &error) {
        QVERIFY2(error.message().contains(withFiles(named) + " no es una imagen"), qPrintable(error.message()));
    }
}

void TestMailMessageBuilder::attachments()
{
    const QString accented = writeFile(QString::fromUtf8("Recibo año 2024 – nº 7.pdf"), QByteArray(1000, '\x03'));
    const QString quoted = writeFile("informe \"final\"; v2.txt", "texto");
    MailMessage message = baseMessage();
    message.attachments = {accented, "  ", quoted};

    const QJsonObject tree = MailTreeReader::parse(MailMessageBuilder::build(message))["tree"].toObject();
    QCOMPARE(tree["type"].toString(), "multipart/mixed");
    const QJsonArray parts = tree["parts"].toArray();
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0]["type"].toString(), "text/plain");
    const QStringList paths{accented, quoted};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject part = parts[i + 1].toObject();
        QCOMPARE(part["disposition"].toString(), "attachment");
        QCOMPARE(part["cte"].toString(), "base64");
        QCOMPARE(part["filename"].toString(), QFileInfo(paths[i]).fileName());
        QCOMPARE(part["sha256"].toString().toLatin1(), sha256Hex(paths[i]));
    }
}

void TestMailMessageBuilder::encodedHeaders_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("fromName");

    QTest::newRow("ASCII") << "Factura 12" << "Juan";
    QTest::newRow("accents") << QString::fromUtf8("Recibo de octubre: año 2024 — 15 €") << QString::fromUtf8("José Pérez");
    QTest::newRow("long ASCII") << QString("Resumen mensual ").repeated(8) << QString("Departamento de Finanzas ").repeated(3);
    QTest::newRow("long with emoji") << QString::fromUtf8("Ñu 🙂 ").repeated(20) << QString::fromUtf8("Ñandú 🙂 ").repeated(8);
    QTest::newRow("specials in name") << "a \"b\" \\c" << "Pepe \"el\" \\ Grande, hijo";
    QTest::newRow("encoded-word look-alike") << "=?UTF-8?B?SG9sYQ==?=" << "=?x?=";
}

void TestMailMessageBuilder::encodedHeaders()
{
    QFETCH(QString, subject);
    QFETCH(QString, fromName);
    MailMessage message = baseMessage();
    message.subject = subject;
    message.fromName = fromName;
    const QByteArray raw = MailMessageBuilder::build(message);

    const QJsonObject mail = MailTreeReader::parse(raw);
    QCOMPARE(mail["subject"].toString(), subject);
    QCOMPARE(mail["from"].toArray()[0].toString(), fromName.trimmed());
    QCOMPARE(mail["from"].toArray()[1].toString(), "yo@example.com");
    for (const QString &line : headerLines(raw)) {
        QVERIFY2(line.size() <= 78, qPrintable(line));
        for (QChar c : line)
            QVERIFY2(c.unicode() < 0x80, qPrintable(line));
    }
}

void TestMailMessageBuilder::headerInjection_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");

    const QString injected = "x\r\nBcc: intruso@evil.example\r\nX-Injected: 1";
    QTest::newRow("subject") << "subject" << injected;
    QTest::newRow("display name") << "fromName" << injected;
    QTest::newRow("from address") << "fromAddress" << "yo@example.com\nBcc: intruso@evil.example";
    QTest::newRow("to address") << "to" << "tu@example.com\rBcc: intruso@evil.example";
    QTest::newRow("name of a to address") << "to" << "Tú\r\nBcc: intruso@evil.example <tu@example.com>";
    QTest::newRow("long non-ASCII subject")
        << "subject" << QString::fromUtf8("ñ").repeated(50) + "\r\nBcc: intruso@evil.example";
}

void TestMailMessageBuilder::headerInjection()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    MailMessage message = baseMessage();
    if (field == "subject")
        message.subject = value;
    else if (field == "fromName")
        message.fromName = value;
    else if (field == "fromAddress")
        message.fromAddress = value;
    else
        message.to = {value};

    // An address with a line break in it is no address: refused before anything is built.
    if (field == "fromAddress" || value.startsWith("tu@")) {
        QVERIFY_THROWS_EXCEPTION(MailError, MailMessageBuilder::build(message));
        return;
    }
    const QJsonObject mail = MailTreeReader::parse(MailMessageBuilder::build(message));
    const QStringList expected{"Date", "From", "To", "Subject", "Message-ID", "MIME-Version",
                               "Content-Type", "Content-Transfer-Encoding"};
    QCOMPARE(MailTreeReader::headerNames(mail), expected);
    const QStringList envelope = MailMessageBuilder::envelopeRecipients(message) << MailMessageBuilder::envelopeSender(message);
    for (const QString &address : envelope)
        QVERIFY(!address.contains('\r') && !address.contains('\n'));
}

void TestMailMessageBuilder::optionalHeaders_data()
{
    QTest::addColumn<bool>("readReceipt");
    QTest::addColumn<bool>("highPriority");

    QTest::newRow("neither") << false << false;
    QTest::newRow("read receipt") << true << false;
    QTest::newRow("high priority") << false << true;
    QTest::newRow("both") << true << true;
}

void TestMailMessageBuilder::optionalHeaders()
{
    QFETCH(bool, readReceipt);
    QFETCH(bool, highPriority);
    MailMessage message = baseMessage();
    message.readReceipt = readReceipt;
    message.highPriority = highPriority;

    const QJsonObject mail = MailTreeReader::parse(MailMessageBuilder::build(message));
    const QStringList receipt = readReceipt ? QStringList{"<yo@example.com>"} : QStringList{};
    QCOMPARE(MailTreeReader::headerValues(mail, "Disposition-Notification-To"), receipt);
    QCOMPARE(MailTreeReader::headerValues(mail, "Return-Receipt-To"), receipt);
    QCOMPARE(MailTreeReader::headerValues(mail, "X-Priority"), highPriority ? QStringList{"1"} : QStringList{});
    QCOMPARE(MailTreeReader::headerValues(mail, "Importance"), highPriority ? QStringList{"High"} : QStringList{});
}

void TestMailMessageBuilder::bccOnlyInEnvelope()
{
    MailMessage message = baseMessage();
    message.to = {"a@example.com", " b@example.com "};
    message.cc = {"c@example.com", ""};
    message.bcc = {"oculto@example.com"};
    const QByteArray raw = MailMessageBuilder::build(message);

    QCOMPARE(MailMessageBuilder::envelopeRecipients(message),
             QStringList({"a@example.com", "b@example.com", "c@example.com", "oculto@example.com"}));
    const QJsonObject mail = MailTreeReader::parse(raw);
    QCOMPARE(mail["to"].toArray(), QJsonArray({"a@example.com", "b@example.com"}));
    QCOMPARE(mail["cc"].toArray(), QJsonArray({"c@example.com"}));
    QVERIFY(!raw.contains("oculto"));
}

// Pieces with display names: the envelope takes the addresses, the headers the encoded names.
void TestMailMessageBuilder::namedAddresses()
{
    MailMessage message = baseMessage();
    message.to = MailMessage::splitAddresses(QString::fromUtf8(
        "\"Pérez, Juan\" <juan@example.com>; Ana Núñez <ana@example.com> ;luis@example.com; <eva@example.com>"));
    message.cc = {QString::fromUtf8("Señora de \"la casa\" <casa@bücher.example>")};
    const QByteArray raw = MailMessageBuilder::build(message);

    QCOMPARE(MailMessageBuilder::envelopeRecipients(message),
             QStringList({"juan@example.com", "ana@example.com", "luis@example.com", "eva@example.com",
                          "casa@xn--bcher-kva.example"}));
    const QJsonObject mail = MailTreeReader::parse(raw);
    QCOMPARE(mail["to"].toArray(), QJsonArray({"juan@example.com", "ana@example.com", "luis@example.com", "eva@example.com"}));
    QCOMPARE(mail["cc"].toArray(), QJsonArray({"casa@xn--bcher-kva.example"}));
    const QString to = MailTreeReader::headerValues(mail, "To").value(0);
    QVERIFY2(to.contains("=?UTF-8?B?"), qPrintable(to));
    for (const QString &line : headerLines(raw)) {
        QVERIFY2(line.size() <= 78, qPrintable(line));
        for (QChar c : line)
            QVERIFY2(c.unicode() < 0x80, qPrintable(line));
    }
    QCOMPARE(mail["to_names"].toArray(), QJsonArray({QString::fromUtf8("Pérez, Juan"), QString::fromUtf8("Ana Núñez"), "", ""}));
    QCOMPARE(mail["cc_names"].toArray(), QJsonArray({QString::fromUtf8("Señora de \"la casa\"")}));
}

void TestMailMessageBuilder::badAddresses_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("error");

    QTest::newRow("no domain") << "to" << "juan@" << "La dirección de correo «juan@» no es válida";
    QTest::newRow("no at sign") << "cc" << "juan.example.com" << "La dirección de correo «juan.example.com» no es válida";
    QTest::newRow("name without brackets") << "to" << "Juan juan@example.com"
                                           << "La dirección de correo «Juan juan@example.com» no es válida";
    QTest::newRow("two addresses joined by a comma") << "bcc" << "a@example.com, b@example.com"
                                                     << "La dirección de correo «a@example.com, b@example.com» no es válida";
    QTest::newRow("unclosed bracket") << "to" << "Juan <juan@example.com" << "«Juan <juan@example.com» no es válida";
    QTest::newRow("domain without a dot") << "to" << "juan@localhost" << "«juan@localhost» no es válida";
    QTest::newRow("sender") << "from" << "yo(at)example.com" << "La dirección del remitente «yo(at)example.com» no es válida";
    QTest::newRow("empty sender") << "from" << "" << "La dirección del remitente «» no es válida";
}

void TestMailMessageBuilder::badAddresses()
{
    QFETCH(QString, field);
    QFETCH(QString, piece);
    QFETCH(QString, error);
    MailMessage message = baseMessage();
    if (field == "from")
        message.fromAddress = piece;
    else
        (field == "to" ? message.to : field == "cc" ? message.cc : message.bcc) << piece;
    try {
        MailMessageBuilder::parts(message);
        QFAIL("no MailError");
    } catch (const MailError &e) {
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestMailMessageBuilder)
#include "tst_mailmessagebuilder.moc"
