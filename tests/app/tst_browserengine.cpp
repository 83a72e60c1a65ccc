#include "BrowserEngine.h"
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "FondaliaApplication.h"
#include "ShownWindow.h"
#include "UnitFormInforme.h"
#include "UnitFormPreview.h"
#include "WindowClasses.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

// The windows that show pages when the browser engine cannot start (the program run as root with the
// engine's sandbox on): they say why instead of opening, and the program goes on.
class TestBrowserEngine : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    std::unique_ptr<DataModuleFixture> m_module;

    // Runs work as an event of the program, answers the message box it shows and gives its text.
    static QString messageOf(const std::function<void()> &work)
    {
        QString text;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                box->reject();
            }
        });
        answer.start(20);
        QMetaObject::invokeMethod(qApp, work, Qt::QueuedConnection);
        return QTest::qWaitFor([&] { return !text.isEmpty(); }) ? text : QString();
    }

private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        m_module = std::make_unique<DataModuleFixture>(m_data.path());
        RegisterWindowClasses();
        m_module->setLocalReport(QStringLiteral("99.txt"), QStringLiteral("Nombre=A,Tipo=Texto,Etiqueta=A"));
        m_module->setLocalReport(QStringLiteral("99.html"), QStringLiteral("<p>Informe</p>"));
    }

    void cleanupTestCase() { m_module.reset(); }

    void refusal_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("refuses");
        QTest::newRow("a normal user") << false << QByteArray() << QByteArray() << QStringList() << false;
        QTest::newRow("root") << true << QByteArray() << QByteArray() << QStringList{"fondalia"} << true;
        QTest::newRow("root with the variable") << true << QByteArray("1") << QByteArray() << QStringList() << false;
        QTest::newRow("root with the variable at 0") << true << QByteArray("0") << QByteArray() << QStringList() << true;
        QTest::newRow("root with the switch in the flags")
            << true << QByteArray() << QByteArray("--disable-gpu --no-sandbox") << QStringList() << false;
        QTest::newRow("root with the switch among the arguments")
            << true << QByteArray() << QByteArray() << QStringList{"fondalia", "--no-sandbox"} << false;
    }
    void refusal()
    {
        QFETCH(bool, root);
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, flags);
        QFETCH(QStringList, arguments);
        QFETCH(bool, refuses);
        QCOMPARE(BrowserEngine::RefusesToStart(root, variable, flags, arguments), refuses);
    }

    // "Ver" tells why no report window opens; the parameter window stays, and so does the program.
    void reportWindowSaysWhy()
    {
        if (::geteuid() != 0)
            QSKIP("the browser engine refuses only a program run as root");
        TQFormInforme window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.BuildForm(QStringLiteral("99"), QString());
        window.show();
        const QString message = messageOf([&] { window.ButtonOk->click(); });
        QVERIFY2(message.contains(QLatin1String("QTWEBENGINE_DISABLE_SANDBOX")), qPrintable(message));
        QVERIFY(!ShownWindow<TFormPreview>());
        QVERIFY(window.isVisible());
    }

    // The mail editor does the same.
    void mailEditorSaysWhy()
    {
        if (::geteuid() != 0)
            QSKIP("the browser engine refuses only a program run as root");
        const QString message = messageOf([this] {
            (*m_module)->SendEmail(QStringLiteral("ana@example.com"), QStringLiteral("Hola"), QStringLiteral("<p>x</p>"), QString());
        });
        QVERIFY2(message.contains(QLatin1String("root")), qPrintable(message));
        QVERIFY(!FormHTML);
    }
};

int main(int argc, char *argv[])
{
    // The program as a user would run it, without the switch that the other tests set for the engine.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    FondaliaApplication app(argc, argv);
    TestBrowserEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserengine.moc"
