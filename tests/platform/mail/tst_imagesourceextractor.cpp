#include "ImageSourceExtractor.h"

#include <QTemporaryFile>
#include <QtTest>

class TestImageSourceExtractor : public QObject {
    Q_OBJECT

private slots:
    void extract_data();
    void extract();
    void isLocal_data();
    void isLocal();
    void filePath_data();
    void filePath();
};

void TestImageSourceExtractor::extract_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("sources");

    QTest::newRow("none") << "<p>hola</p>" << QStringList{};
    QTest::newRow("one") << R"(<p><img src="a.png" width="10"></p>)" << QStringList{"a.png"};
    QTest::newRow("any case") << R"(<IMG alt="x" SRC="C:\Fotos\logo.png">)" << QStringList{R"(C:\Fotos\logo.png)"};
    QTest::newRow("document order, duplicates kept")
        << R"(<img src="b.png"><img src="a.png"><img src="b.png">)" << QStringList{"b.png", "a.png", "b.png"};
    QTest::newRow("single quotes and no quotes add nothing")
        << R"(<img src='a.png'><img src=b.png><img src="c.png">)" << QStringList{"c.png"};
    QTest::newRow("only img tags") << R"(<script src="x.js"></script><iframe src="y.html">)" << QStringList{};
    QTest::newRow("tag without source") << R"(<img alt="x"><img src="z.gif">)" << QStringList{"z.gif"};
    QTest::newRow("empty source") << R"(<img src="">)" << QStringList{""};
    QTest::newRow("first src= of the tag") << R"(<img data-src="lazy.png" src="real.png">)" << QStringList{"lazy.png"};
    QTest::newRow("file url and web url")
        << R"(<img src="file:///tmp/a.png"> <img src="http://example.com/b.png">)"
        << QStringList{"file:///tmp/a.png", "http://example.com/b.png"};
    QTest::newRow("source spans no line break") << "<img src=\"a\nb.png\">" << QStringList{};
}

void TestImageSourceExtractor::extract()
{
    QFETCH(QString, html);
    QFETCH(QStringList, sources);
    QCOMPARE(ImageSourceExtractor::extract(html), sources);
}

void TestImageSourceExtractor::isLocal_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("local");

    QTest::newRow("existing file") << "<existing>" << true;
    QTest::newRow("drive path of no file") << R"(C:\Fotos\logo.png)" << true;
    QTest::newRow("file url") << "file:///nowhere/logo.png" << true;
    QTest::newRow("file url upper case") << "FILE://C:/Fotos/logo.png" << true;
    QTest::newRow("web address") << "http://example.com/logo.png" << false;
    QTest::newRow("embedded data") << "data:image/png;base64,iVBORw0KGgo=" << false;
    QTest::newRow("missing bare name") << "no-such-logo.png" << false;
    QTest::newRow("empty") << "" << false;
}

void TestImageSourceExtractor::isLocal()
{
    QFETCH(QString, source);
    QFETCH(bool, local);
    QTemporaryFile existing;
    QVERIFY(existing.open());
    if (source == QLatin1String("<existing>"))
        source = existing.fileName();
    QCOMPARE(ImageSourceExtractor::isLocal(source), local);
}

void TestImageSourceExtractor::filePath_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("path");

    QTest::newRow("windows file url") << "file://C:/Fotos/logo.png" << "C:/Fotos/logo.png";
    QTest::newRow("unix file url, any case") << "FILE:///tmp/logo.png" << "/tmp/logo.png";
    QTest::newRow("plain path") << "/tmp/logo.png" << "/tmp/logo.png";
    QTest::newRow("quotes removed") << R"(/tmp/"logo".png)" << "/tmp/logo.png";
}

void TestImageSourceExtractor::filePath()
{
    QFETCH(QString, source);
    QFETCH(QString, path);
    QCOMPARE(ImageSourceExtractor::filePath(source), path);
}

QTEST_GUILESS_MAIN(TestImageSourceExtractor)
#include "tst_imagesourceextractor.moc"
