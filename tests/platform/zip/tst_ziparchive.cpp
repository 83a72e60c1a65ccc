/*
 * Tests ZipArchive::extractAll against a limit of 3 entries and 4096 bytes, and against entry
 * paths that point outside the target folder. writeArchive builds each archive with libzip. It can
 * optionally patch the first entry's stated size so that the entry inflates past it. extractAll
 * either expects the extracted files with their exact sizes, or expects a std::runtime_error and
 * no file besides the archive. In both cases it lists every file under the temporary folder.
 */
#include "ZipArchive.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <stdexcept>

class TestZipArchive : public QObject {
    Q_OBJECT

private slots:
    void extractAll_data();
    void extractAll();

private:
    // Writes an archive of deflated entries of zeros; statedSize >= 0 then overwrites the size that the
    // local and central headers give for the first entry.
    static void writeArchive(const QString &archive, const QStringList &names, const QList<int> &sizes, int statedSize);
    static QStringList filesUnder(const QString &folder);
};

void TestZipArchive::writeArchive(const QString &archive, const QStringList &names, const QList<int> &sizes,
                                  int statedSize)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(za);
    QList<QByteArray> contents;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The buffers stay in contents until zip_close, because libzip does not take ownership
        // when freep is 0 and reads the data only when the archive is closed.
        contents << QByteArray(sizes.at(i), '\0');
        zip_source_t *source = zip_source_buffer(za, contents.last().constData(), zip_uint64_t(sizes.at(i)), 0);
        QVERIFY(zip_file_add(za, names.at(i).toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    QCOMPARE(zip_close(za), 0);
    if (statedSize < 0)
        return;
    QFile file(archive);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const auto setSize = [&](const QByteArray &signature, int offset) {
        // indexOf finds the first signature only, so only the first entry's headers are patched.
        const qsizetype header = bytes.indexOf(signature);
        QVERIFY(header >= 0);
        for (int b = 0; b < 4; ++b)
            bytes[header + offset + b] = char((quint32(statedSize) >> (8 * b)) & 0xff);
    };
    setSize(QByteArray("PK\x03\x04", 4), 22);
    setSize(QByteArray("PK\x01\x02", 4), 24);
    file.seek(0);
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList TestZipArchive::filesUnder(const QString &folder)
{
    QStringList files;
    // Only files are listed, so the empty target folder a/b never appears in the comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

void TestZipArchive::extractAll_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("statedSize");
    QTest::addColumn<bool>("accepted");

    // Limits of every row: 3 entries, 4096 bytes.
    QTest::newRow("within the limits, up to the last byte")
        << QStringList{"DB.db", "sub/notas.txt", "vacío"} << QList<int>{4000, 96, 0} << -1 << true;
    QTest::newRow("entry climbs out") << QStringList{"DB.db", "../escaped.txt"} << QList<int>{10, 10} << -1 << false;
    QTest::newRow("entry climbs out with backslashes") << QStringList{"sub\\..\\..\\escaped.txt"} << QList<int>{10} << -1 << false;
    QTest::newRow("absolute entry") << QStringList{"/escaped.txt"} << QList<int>{10} << -1 << false;
    QTest::newRow("too many entries") << QStringList{"a", "b", "c", "d"} << QList<int>{1, 1, 1, 1} << -1 << false;
    QTest::newRow("one entry too large") << QStringList{"DB.db"} << QList<int>{4097} << -1 << false;
    // 2048 + 2049 = 4097, one byte over, although each entry alone fits.
    QTest::newRow("entries together too large") << QStringList{"a", "b"} << QList<int>{2048, 2049} << -1 << false;
    // The header claims 1000 bytes while the data inflates to 1,000,000 zeros, so the refusal must
    // come from the bytes actually produced.
    QTest::newRow("entry inflates past its stated size") << QStringList{"DB.db"} << QList<int>{1000000} << 1000 << false;
}

void TestZipArchive::extractAll()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizes);
    QFETCH(int, statedSize);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archivo.zip"));
    writeArchive(archive, names, sizes, statedSize);
    const QString target = dir.filePath(QStringLiteral("a/b"));
    QVERIFY(QDir().mkpath(target));

    const ZipArchive::Limits limits{3, 4096};
    // Only std::runtime_error counts as a refusal. Any other exception escapes to the test runner.
    try {
        ZipArchive::extractAll(archive, target, limits);
        QVERIFY2(accepted, "no refusal");
    } catch (const std::runtime_error &error) {
        QVERIFY2(!accepted, error.what());
    }
    QStringList expected;
    if (accepted) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString path = QDir(target).filePath(names.at(i));
            expected << path;
            QCOMPARE(QFileInfo(path).size(), sizes.at(i));
        }
    }
    // On refusal, the archive is expected to be the only file under the folder, so a partial
    // extraction fails the comparison.
    expected << archive;
    expected.sort();
    QStringList written = filesUnder(dir.path());
    written.sort();
    QCOMPARE(written, expected);
    // Also guards the absolute-path row, whose target lies outside the temporary folder.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/escaped.txt")));
}

QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
