/*
 * Checks the help action of the main window. First it checks that the built guide beside the
 * executable is a PDF with at least six page objects. Then, for each data row, it triggers the
 * action and expects one of two outcomes: a single file URL reaches the registered "file" handler,
 * or one message is left in the data module naming the program's copy. The copy in the data folder
 * is expected to win over the copy beside the program. A DocumentViewer registered as the handler
 * records URLs instead of launching anything.
 */
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "Main.h"
#include "MemoryCredentialStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Stands in for the desktop's document viewer.
class DocumentViewer : public QObject {
    Q_OBJECT
public:
    // URLs received in arrival order; each row with a viewer expects exactly one entry.
    QList<QUrl> opened;
public slots:
    // Invoked by name through QDesktopServices::setUrlHandler, so it must stay a slot taking a
    // const QUrl reference.
    void open(const QUrl &url) { opened << url; }
};

// "Ayuda" opens the user guide "Ayuda.pdf", and says so when it cannot.
class TestHelp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
    }

    void guideIsBuiltBesideTheProgram()
    {
        QFile guide(QCoreApplication::applicationDirPath() + QStringLiteral("/Ayuda.pdf"));
        QVERIFY(guide.open(QIODevice::ReadOnly));
        const QByteArray pdf = guide.readAll();
        QVERIFY(pdf.startsWith("%PDF-"));
        // Pages are counted by the exact byte sequence "/Type /Page\n"; the failure text reports
        // the count found.
        QVERIFY2(pdf.count("/Type /Page\n") >= 6, qPrintable(QString::number(pdf.count("/Type /Page\n"))));
    }

    void opensTheGuide_data()
    {
        QTest::addColumn<bool>("copyInDataFolder");
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<QString>("opened");   // "data" or "program": which copy the viewer gets
        QTest::addColumn<QString>("message");
        QTest::newRow("the data folder's copy") << true << true << "data" << "";
        QTest::newRow("the copy beside the program") << false << true << "program" << "";
        QTest::newRow("no viewer") << false << false << ""
                                   << "No hay ningún programa que pueda abrir la ayuda (%1). Instale un visor de documentos PDF.";
    }
    void opensTheGuide()
    {
        QFETCH(bool, copyInDataFolder);
        QFETCH(bool, viewer);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        // Each row gets a fresh empty folder, so the data copy exists only when the row copies it
        // in.
        QTemporaryDir data;
        const QString dataCopy = data.filePath(QStringLiteral("Ayuda.pdf"));
        const QString programCopy = QCoreApplication::applicationDirPath() + QStringLiteral("/Ayuda.pdf");
        if (copyInDataFolder)
            QVERIFY(QFile::copy(programCopy, dataCopy));
        DataModuleFixture module(data.path());
        TMainForm form(std::make_unique<MemoryCredentialStore>());
        DocumentViewer documents;
        if (viewer)
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &documents, "open");
        form.ActionAyuda->trigger();
        // Removed straight after the trigger so the handler never outlives the stack-allocated
        // DocumentViewer.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        if (opened.isEmpty()) {
            QVERIFY(documents.opened.isEmpty());
            // The %1 in the expected message is the program copy's path.
            QCOMPARE(module.messages(), QStringList{message.arg(programCopy)});
        } else {
            QCOMPARE(documents.opened, QList<QUrl>{QUrl::fromLocalFile(opened == QLatin1String("data") ? dataCopy : programCopy)});
            QVERIFY(module.messages().isEmpty());
        }
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
