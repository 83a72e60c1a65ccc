/*
 * Tests IniFile, which reads and writes sectioned key=value settings files. init gives each test a
 * fresh temporary folder. The test then writes test.ini there through writeFile or lets IniFile
 * create it, and checks it either through a new IniFile or as raw bytes through fileBytes. The
 * shared cfgText holds a leading comment, a value ending in a backslash, padded names and values,
 * a value containing '=', a commented-out key, and both numeric and non-numeric values.
 * readsString reads it in several encodings and line endings.
 */
#include "IniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readsString_data();
    void readsString();
    void readsIntegerAndBool_data();
    void readsIntegerAndBool();
    void roundTrip_data();
    void roundTrip();
    void writeStringReplacesInPlace();
    void eraseSectionKeepsOthers();
    void deleteKeyKeepsSection();
    void updateFileReportsFailure();
    void writtenFileIsTheOwnersOnly_data();
    void writtenFileIsTheOwnersOnly();

private:
    // With no argument, the file is test.ini inside this test's folder.
    QString path(const QString &name = QStringLiteral("test.ini")) const { return m_dir->filePath(name); }
    void writeFile(const QByteArray &bytes) const;
    QByteArray fileBytes() const;

    // init replaces it before every test, so a file written by one test never reaches the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
const QString cfgText = QStringLiteral("; configuration\r\n"
                                       "[Directory]\r\n"
                                       "Path=C:\\Datos\\\r\n"
                                       "\r\n"
                                       "[Server]\r\n"
                                       "  Host  =  mañana.example  \r\n"
                                       "Filter=Importe>=100\r\n"
                                       ";Port=80\r\n"
                                       "Port=443\r\n"
                                       "Secure=1\r\n"
                                       "Legacy=0\r\n"
                                       "Name=abc\r\n");

QByteArray encoded(QStringConverter::Encoding encoding, const QString &text, bool bom)
{
    // WriteBom makes encode put the byte order mark first; Default writes none.
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}
} // namespace

void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestIniFile::writeFile(const QByteArray &bytes) const
{
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray TestIniFile::fileBytes() const
{
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestIniFile::readsString_data()
{
    QTest::addColumn<QByteArray>("bytes");   // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString key = QStringLiteral("Path");
    const QString dir = QStringLiteral("Directory");
    const QString path = QStringLiteral("C:\\Datos\\");
    QTest::newRow("utf-8 without bom") << encoded(QStringConverter::Utf8, cfgText, false) << dir << key << path;
    QTest::newRow("utf-8 bom") << encoded(QStringConverter::Utf8, cfgText, true) << dir << key << path;
    QTest::newRow("utf-16 le bom") << encoded(QStringConverter::Utf16LE, cfgText, true) << dir << key << path;
    QTest::newRow("utf-16 be bom") << encoded(QStringConverter::Utf16BE, cfgText, true) << dir << key << path;
    // Removing every '\r' leaves bare LF line ends, which must still parse.
    QTest::newRow("lf line ends") << QString(cfgText).remove(QLatin1Char('\r')).toUtf8() << dir << key << path;

    const QByteArray cfg = cfgText.toUtf8();
    QTest::newRow("non-ascii value, key blanks trimmed")
        << encoded(QStringConverter::Utf16LE, cfgText, true) << "Server" << "Host" << "  mañana.example  ";
    QTest::newRow("lookups ignore case") << cfg << "SERVER" << "filter" << "Importe>=100";
    QTest::newRow("value after first =") << cfg << "Server" << "Filter" << "Importe>=100";
    QTest::newRow("comment is no key") << cfg << "Server" << ";Port" << "default";
    QTest::newRow("missing key") << cfg << "Server" << "User" << "default";
    QTest::newRow("missing section") << cfg << "Cloud" << "Host" << "default";
    QTest::newRow("missing file") << QByteArray() << "Server" << "Host" << "default";
    QTest::newRow("key before any section") << QByteArray("Host=x\r\n[Server]\r\n") << "Server" << "Host"
                                            << "default";
    // K and k are the same key when case is ignored; the first one, 1, is read.
    QTest::newRow("first of repeated keys") << QByteArray("[S]\r\nK=1\r\nk=2\r\n") << "s" << "K" << "1";
    // [S] and [s] are merged into one section, so C=3 is found under S.
    QTest::newRow("repeated section is one") << QByteArray("[S]\r\nA=1\r\n[T]\r\nB=2\r\n[s]\r\nC=3\r\n") << "S" << "C" << "3";
    // Case is ignored for non-ASCII letters too.
    QTest::newRow("non-ascii names ignore case") << QString("[Año]\r\nÑandú=sí\r\n").toUtf8() << "AÑO" << "ñANDÚ" << "sí";
}

void TestIniFile::readsString()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // A null row value means no file is written, so the read falls back to the default.
    if (!bytes.isNull())
        writeFile(bytes);
    QCOMPARE(IniFile(path()).ReadString(section, key, QStringLiteral("default")), expected);
}

void TestIniFile::readsIntegerAndBool_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("integer");   // read with default -1
    QTest::addColumn<bool>("boolean");  // read with default true

    // 443 reads as true, like 1.
    QTest::newRow("number") << "Port" << 443 << true;
    QTest::newRow("one") << "Secure" << 1 << true;
    QTest::newRow("zero") << "Legacy" << 0 << false;
    // abc is not a number, so both readers fall back to their defaults.
    QTest::newRow("text") << "Name" << -1 << true;
    QTest::newRow("missing") << "Timeout" << -1 << true;
}

void TestIniFile::readsIntegerAndBool()
{
    QFETCH(QString, key);
    QFETCH(int, integer);
    QFETCH(bool, boolean);

    writeFile(cfgText.toUtf8());
    const IniFile ini(path());
    QCOMPARE(ini.ReadInteger(QStringLiteral("Server"), key, -1), integer);
    QCOMPARE(ini.ReadBool(QStringLiteral("Server"), key, true), boolean);
}

void TestIniFile::roundTrip_data()
{
    QTest::addColumn<IniFile::Encoding>("encoding");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("lineEnd");

    // UTF-16 LE output begins with the byte order mark FF FE, followed by '[' as two bytes, and
    // ends lines with CR LF as two-byte units.
    QTest::newRow("utf-16 le") << IniFile::Encoding::Utf16LE << QByteArray("\xFF\xFE[\0", 4)
                               << QByteArray("\r\0\n\0", 4);
    QTest::newRow("utf-8") << IniFile::Encoding::Utf8 << QByteArray("[") << QByteArray("\r\n");
}

void TestIniFile::roundTrip()
{
    QFETCH(IniFile::Encoding, encoding);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, lineEnd);

    const QString grid0 = QStringLiteral("FormDiario.wwDataGrid.0");
    const QString grid1 = QStringLiteral("FormDiario.wwDataGrid.1");
    {
        IniFile ini(path(), encoding);
        ini.WriteInteger(grid0, QStringLiteral("Width"), 120);
        ini.WriteString(grid0, QStringLiteral("FieldName"), QStringLiteral("Importe"));
        ini.WriteBool(grid0, QStringLiteral("Visible"), true);
        ini.WriteString(grid0, QStringLiteral("FilterStr"), QStringLiteral("Importe >= 10 AND Concepto='Café'"));
        ini.WriteString(grid1, QStringLiteral("FieldName"), QStringLiteral("Fecha"));
        ini.WriteBool(grid1, QStringLiteral("Visible"), false);
        ini.UpdateFile();
    }

    const QByteArray bytes = fileBytes();
    QVERIFY(bytes.startsWith(start));
    QVERIFY(bytes.contains(lineEnd));
    // Removing every CR LF must leave no '\n' byte, so no bare LF line end was written.
    QVERIFY(!QByteArray(bytes).replace(lineEnd, "").contains('\n'));

    // Opened without an encoding, the reader has to tell the encoding from the file's bytes.
    const IniFile ini(path());
    // Sections and keys come back in the order they were first written.
    QCOMPARE(ini.ReadSections(), QStringList({grid0, grid1}));
    QCOMPARE(ini.ReadSection(grid0), QStringList({"Width", "FieldName", "Visible", "FilterStr"}));
    QCOMPARE(ini.ReadInteger(grid0, QStringLiteral("Width"), 100), 120);
    // WriteBool stores true and false as "1" and "0".
    QCOMPARE(ini.ReadString(grid0, QStringLiteral("Visible")), QStringLiteral("1"));
    QCOMPARE(ini.ReadString(grid0, QStringLiteral("FilterStr")), QStringLiteral("Importe >= 10 AND Concepto='Café'"));
    QCOMPARE(ini.ReadString(grid1, QStringLiteral("Visible")), QStringLiteral("0"));
}

void TestIniFile::writeStringReplacesInPlace()
{
    writeFile(cfgText.toUtf8());
    IniFile ini(path());
    // The lower-case names hit the existing Host: its value is replaced in place and its spelling
    // stays Host.
    ini.WriteString(QStringLiteral("server"), QStringLiteral("HOST"), QStringLiteral("otro"));
    // A new key goes to the end of its section, and a new section goes to the end of the file.
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("User"), QStringLiteral("ana"));
    ini.WriteString(QStringLiteral("Cloud"), QStringLiteral("Account"), QStringLiteral("tulp"));
    ini.UpdateFile();

    const IniFile reread(path());
    QCOMPARE(reread.ReadSections(), QStringList({"Directory", "Server", "Cloud"}));
    // The commented ;Port line is not listed as a key.
    QCOMPARE(reread.ReadSection(QStringLiteral("Server")),
             QStringList({"Host", "Filter", "Port", "Secure", "Legacy", "Name", "User"}));
    QCOMPARE(reread.ReadString(QStringLiteral("Server"), QStringLiteral("Host")), QStringLiteral("otro"));
    QCOMPARE(reread.ReadString(QStringLiteral("Cloud"), QStringLiteral("Account")), QStringLiteral("tulp"));
}

void TestIniFile::eraseSectionKeepsOthers()
{
    writeFile(cfgText.toUtf8());
    IniFile ini(path());
    // Section names match ignoring case.
    ini.EraseSection(QStringLiteral("DIRECTORY"));
    QVERIFY(!ini.SectionExists(QStringLiteral("Directory")));
    QCOMPARE(ini.ReadString(QStringLiteral("Server"), QStringLiteral("Port")), QStringLiteral("443"));
    ini.UpdateFile();

    const IniFile reread(path());
    QCOMPARE(reread.ReadSections(), QStringList({"Server"}));
    QCOMPARE(reread.ReadString(QStringLiteral("Server"), QStringLiteral("Filter")), QStringLiteral("Importe>=100"));
    const QByteArray bytes = fileBytes();
    // The leading comment and the comment inside Server survive the rewrite.
    QVERIFY(bytes.startsWith("; configuration\r\n"));
    QVERIFY(bytes.contains("\r\n;Port=80\r\n"));
}

void TestIniFile::deleteKeyKeepsSection()
{
    writeFile(cfgText.toUtf8());
    IniFile ini(path());
    QVERIFY(ini.ValueExists(QStringLiteral("server"), QStringLiteral("port")));
    ini.DeleteKey(QStringLiteral("Server"), QStringLiteral("PORT"));
    QVERIFY(!ini.ValueExists(QStringLiteral("Server"), QStringLiteral("Port")));
    QCOMPARE(ini.ReadString(QStringLiteral("Server"), QStringLiteral("Name")), QStringLiteral("abc"));
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("8080"));
    // Port, written again after being deleted, now comes last.
    QCOMPARE(ini.ReadSection(QStringLiteral("Server")), QStringList({"Host", "Filter", "Secure", "Legacy", "Name", "Port"}));
    ini.DeleteKey(QStringLiteral("Directory"), QStringLiteral("Path"));
    QVERIFY(ini.SectionExists(QStringLiteral("Directory")));
    // Deleting the last key leaves the section in place, now empty.
    QVERIFY(ini.ReadSection(QStringLiteral("Directory")).isEmpty());
}

void TestIniFile::updateFileReportsFailure()
{
    // The folder does not exist, so writing the file must fail with std::runtime_error.
    IniFile ini(path(QStringLiteral("missing-folder/test.ini")));
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("Host"), QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ini.UpdateFile());
}

void TestIniFile::writtenFileIsTheOwnersOnly_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("file readable by everyone") << true;
}

// Settings files hold keys and passwords: once written, only their owner reads them.
void TestIniFile::writtenFileIsTheOwnersOnly()
{
    QFETCH(bool, existing);
    if (existing) {
        writeFile(cfgText.toUtf8());
        // Before the rewrite, group and others may read the file.
        QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                  | QFileDevice::ReadOther));
    }
    IniFile ini(path());
    ini.WriteString(QStringLiteral("Cloud"), QStringLiteral("AccountKey"), QStringLiteral("secreto"));
    ini.UpdateFile();
    // The User bits refer to the current user and can overlap the owner bits, so they are masked
    // out before comparing.
    const QFileDevice::Permissions userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    // Only owner read and write remain, both for a new file and for one that others could read
    // before.
    QCOMPARE(QFile::permissions(path()) & ~userBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(IniFile(path()).ReadString(QStringLiteral("Cloud"), QStringLiteral("AccountKey")), QStringLiteral("secreto"));
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
