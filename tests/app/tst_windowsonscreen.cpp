/*
 * Checks, on the primary screen, that each kind of window opens with its frame inside the
 * available area, that the report preview is maximised to that area's size, and that a message box
 * raised through UserMessages takes the active window as its parent. One data module fixture over
 * a temporary directory and one main form are built once in initTestCase and destroyed in reverse
 * order in cleanupTestCase. The data-driven rows reuse that main form, and the report row opens
 * the 99.html report stored at start.
 */
#include "DataModuleFixture.h"
#include "DataModuleWidgets.h"
#include "Main.h"
#include "MemoryCredentialStore.h"
#include "TForm.h"
#include "UnitFormAcercaDe.h"
#include "UnitFormHTML.h"
#include "UnitFormPreview.h"
#include "UnitQDBFormCuentas.h"
#include "UserMessages.h"
#include "WindowPlacement.h"
#include "WindowClasses.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Windows open inside the screen's available area, the report window maximised; messages are shown over
// the window the user is working in.
class TestWindowsOnScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    std::unique_ptr<DataModuleFixture> m_module;
    std::unique_ptr<TMainForm> m_main;

private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        m_module = std::make_unique<DataModuleFixture>(m_data.path());
        RegisterWindowClasses();
        // The report is stored before any test runs so that the report row can open 99.html by
        // name.
        m_module->setLocalReport(QStringLiteral("99.html"), QStringLiteral("<p>Informe</p>"));
        m_main = std::make_unique<TMainForm>(std::make_unique<MemoryCredentialStore>());
    }

    void cleanupTestCase()
    {
        // The main form is destroyed before the module fixture, the reverse of the order in which
        // initTestCase built them.
        m_main.reset();
        m_module.reset();
    }

    void fitInsideTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("main window") << "main";
        QTest::newRow("mail editor") << "mail";
        QTest::newRow("about") << "about";
        QTest::newRow("report, maximised") << "report";
        QTest::newRow("record window over a main window at the screen's corner") << "record";
    }
    void fitInsideTheScreen()
    {
        QFETCH(QString, window);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        std::unique_ptr<QWidget> shown;
        if (window == QLatin1String("main")) {
            // The main form already exists from initTestCase, so nothing new is shown; its frame
            // is checked below.
            QVERIFY(m_main->width() > 0);
        } else if (window == QLatin1String("mail")) {
            shown = std::make_unique<TFormHTML>();
        } else if (window == QLatin1String("about")) {
            shown = std::make_unique<TFormAcercaDe>();
        } else if (window == QLatin1String("report")) {
            const auto report = std::make_unique<TFormPreview>();
            report->qFRPreview(QStringLiteral("99.html"), false, QString(), QString(), true, 0, {}, false);
            QVERIFY(report->isVisible());
            // The offscreen platform draws the frame of a maximised window outside the screen.
            QVERIFY(report->windowState().testFlag(Qt::WindowMaximized));
            // Because the frame lies outside the screen, only the client size is compared: for a
            // maximised window it equals the available area's size.
            QCOMPARE(report->size(), area.size());
            return;
        } else {
            // Puts the main window's top-left 100 pixels up and left of the area's bottom-right
            // corner; the record window shown next must still land wholly inside the area.
            m_main->move(area.bottomRight() - QPoint(100, 100));
            shown.reset(TForm::Create<TQDBFormCuentas>(nullptr));
            shown->show();
        }
        // In the main row nothing is shown, so the main form's own frame is the one checked.
        const QWidget *checked = shown ? shown.get() : m_main.get();
        const QRect frame = checked->frameGeometry();
        // On failure the message gives the frame as x,y widthxheight.
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        // Moves the main window back to the centre so that it does not stay at the corner where
        // the record row put it.
        if (window == QLatin1String("record"))
            CenterOnScreen(m_main.get());
    }

    // A message is shown over the active window, not over the main window behind it.
    void messagesOverTheActiveWindow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("plain") << int(TDataModuleMain::mkPlain);
        QTest::newRow("question") << int(TDataModuleMain::mkConfirmYesNo);
        QTest::newRow("error") << int(TDataModuleMain::mkError);
    }
    void messagesOverTheActiveWindow()
    {
        QFETCH(int, kind);
        // The working window is a plain widget that is shown and made active, so it, and not the
        // main form, is the active window when the message appears.
        QWidget working;
        working.setWindowTitle(QStringLiteral("Vista previa"));
        working.show();
        working.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&working));
        QWidget *parent = nullptr;
        // The zero-delay timer fires once the modal box is running its own event loop. It records
        // the box's parent and rejects the box so that Show returns and the comparison below can
        // run.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            parent = box->parentWidget();
            box->reject();
        });
        UserMessages::Show(QStringLiteral("Aviso"), TDataModuleMain::MessageKind(kind));
        QCOMPARE(parent, &working);
    }
};

// QTEST_MAIN builds a full QApplication, which the widgets and message boxes here need.
QTEST_MAIN(TestWindowsOnScreen)
#include "tst_windowsonscreen.moc"
