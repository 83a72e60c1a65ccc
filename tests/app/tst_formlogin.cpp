#include "CloudTestEnvironment.h"
#include "DataModuleWidgets.h"
#include "LocalCloudStore.h"
#include "DataModuleFixture.h"
#include "DesktopSettings.h"
#include "FaultProxy.h"
#include "IniFile.h"
#include "AttemptThrottle.h"
#include "MemoryCredentialStore.h"
#include "UnitFormLogin.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
QString scrambled(const QString &text)
{
    return QString::fromLatin1(TDataModuleMain::EncodeDecode(text).toUtf8().toBase64());
}

QString unscrambled(const QString &value)
{
    return TDataModuleMain::EncodeDecode(QString::fromUtf8(QByteArray::fromBase64(value.toLatin1())));
}

// A data module of its own, its "cfg.ini", a credential store and sign-in windows that free themselves.
struct LoginFixture {
    explicit LoginFixture(bool storeReachable = true) : store(storeReachable), module(data.path()) {}
    ~LoginFixture()
    {
        qDeleteAll(windows);
        if (!module->sWLUser.isEmpty())
            module.waitForSynchronisation();
    }

    TFormLogin *open()
    {
        windows << new TFormLogin(nullptr, store);
        return windows.last();
    }
    IniFile cfg() const { return IniFile(DesktopSettings::ConfigFile(*module.module())); }
    void writeServer(const QString &key, const QString &value)
    {
        IniFile file = cfg();
        file.WriteString(QStringLiteral("Server"), key, value);
        file.UpdateFile();
    }
    QString server(const QString &key) const { return cfg().ReadString(QStringLiteral("Server"), key); }
    // Any cloud request now fails with an error.
    void cutCloud() { module->AzureConnectionInfo.tableEndpoint = QStringLiteral("http://127.0.0.1:9/none"); }

    QTemporaryDir data;
    MemoryCredentialStore store;
    DataModuleFixture module;
    QList<QPointer<TFormLogin>> windows;
};
}

class TestFormLogin : public QObject {
    Q_OBJECT
private:
    QString m_existing;   // an account of the store with an e-mail address as its name

private slots:
    void initTestCase()
    {
        DataModuleWidgets::Register();
        QVERIFY2(LocalCloudStore::settings().isComplete(), LocalCloudStore::notConfigured);
        CloudTestEnvironment::ensureTemplate();
        m_existing = LocalCloudStore::uniqueName(QStringLiteral("ana")) + QStringLiteral("@correo.es");
        CloudTestEnvironment::addUser(m_existing, QStringLiteral("clave"));
    }

    void firstStartProposesTemplateAccount()
    {
        LoginFixture fixture;
        fixture.cutCloud();
        TFormLogin *login = fixture.open();
        QCOMPARE(login->EditUser->text(), QStringLiteral("tulp"));
        QCOMPARE(login->EditPass->text(), QStringLiteral("tulp"));
        QCOMPARE(login->sLastLogin, QString());
        QVERIFY(login->CheckBoxRecordar->isChecked());
        QVERIFY(login->ButtonEnviarClave->isHidden());
        // The reminder check of "tulp" makes no request (it would fail here).
        QTRY_VERIFY_WITH_TIMEOUT(!login->TimerClave->isActive(), 5000);
        QVERIFY(login->ButtonEnviarClave->isHidden());
    }

    // A dialog: a title and a close box, nothing to minimise or maximise it with.
    void isADialog()
    {
        LoginFixture fixture;
        fixture.cutCloud();
        const Qt::WindowFlags flags = fixture.open()->windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    }

    void rememberedSignIn_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("storeReachable");
        QTest::addColumn<QString>("passShown");
        QTest::newRow("password with bars") << "ana@correo.es" << "a|b||c" << true << "a|b||c";
        const QString longUser = QStringLiteral("una.direccion.bastante.larga@correo.es");
        const QString longPass = QStringLiteral("una clave larga con espacios y ñ: 0123456789");
        QTest::newRow("long sign-in") << longUser << longPass << true << longPass;
        QTest::newRow("no credential store") << "ana@correo.es" << "secreta" << false << "";
    }
    void rememberedSignIn()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(bool, storeReachable);
        QFETCH(QString, passShown);
        LoginFixture fixture(storeReachable);
        fixture.cutCloud();
        TFormLogin *first = fixture.open();
        first->EditUser->setText(user);
        first->EditPass->setText(pass);
        first->ReadOrWriteLogin(true);

        QCOMPARE(unscrambled(fixture.server(QStringLiteral("User"))), user + QLatin1Char('|'));
        QCOMPARE(fixture.server(QStringLiteral("Last")), user);
        QVERIFY(!fixture.cfg().ReadString(QStringLiteral("Server"), QStringLiteral("User")).contains(QLatin1Char('\n')));

        TFormLogin *second = fixture.open();
        QCOMPARE(second->EditUser->text(), user);
        QCOMPARE(second->EditPass->text(), passShown);
        QCOMPARE(second->sLastLogin, user);
    }

    void olderFileWithPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("storeReachable");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("rewritten");
        QTest::newRow("user and password") << "bob@correo.es|se|creta" << true << "bob@correo.es" << "se|creta" << "bob@correo.es|";
        QTest::newRow("no separator") << "sinseparador" << true << "tulp" << "sinseparador" << "";
        // The password stays in the file until a store takes it.
        QTest::newRow("credential store refuses") << "bob@correo.es|se|creta" << false << "bob@correo.es" << "se|creta"
                                                  << "bob@correo.es|se|creta";
    }
    void olderFileWithPassword()
    {
        QFETCH(QString, stored);
        QFETCH(bool, storeReachable);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, rewritten);
        LoginFixture fixture(storeReachable);
        fixture.cutCloud();
        fixture.writeServer(QStringLiteral("User"), scrambled(stored));
        fixture.writeServer(QStringLiteral("Last"), user);

        TFormLogin *login = fixture.open();
        QCOMPARE(login->EditUser->text(), user);
        QCOMPARE(login->EditPass->text(), pass);
        QCOMPARE(unscrambled(fixture.server(QStringLiteral("User"))), rewritten);
        if (!rewritten.isEmpty() && storeReachable)
            QCOMPARE(fixture.store.passwords.value(user), pass);
        // The next start finds the password where it is now, and so does the start after a sign-in with it.
        TFormLogin *again = fixture.open();
        QCOMPARE(again->EditUser->text(), user);
        QCOMPARE(again->EditPass->text(), rewritten.isEmpty() ? QStringLiteral("tulp") : pass);
        again->ReadOrWriteLogin(true);
        QCOMPARE(fixture.open()->EditPass->text(), again->EditPass->text());
    }

    void reminderCheck_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("shown");
        const QString name = LocalCloudStore::uniqueName(QStringLiteral("rec"));
        QTest::newRow("existing address typed in capitals") << name + "@correo.es" << (name + "@correo.es").toUpper() << true;
        QTest::newRow("no at sign") << name + ".correo" << name + ".correo" << false;
        QTest::newRow("no point") << name + "@correo" << name + "@correo" << false;
        QTest::newRow("unknown address") << QString() << name + "@nadie.es" << false;
    }
    void reminderCheck()
    {
        QFETCH(QString, account);
        QFETCH(QString, typed);
        QFETCH(bool, shown);
        if (!account.isEmpty())
            CloudTestEnvironment::addUser(account, QStringLiteral("clave"));
        LoginFixture fixture;
        TFormLogin *login = fixture.open();
        login->EditUser->clear();
        QTest::keyClicks(login->EditUser, typed, Qt::NoModifier, 20);
        QCOMPARE(login->EditUser->text(), typed.toLower());
        // The check waits for a pause in the typing.
        QVERIFY(login->TimerClave->isActive());
        QVERIFY(login->ButtonEnviarClave->isHidden());
        if (shown) {
            QTRY_VERIFY_WITH_TIMEOUT(!login->ButtonEnviarClave->isHidden(), 5000);
        } else {
            QTRY_VERIFY(!login->TimerClave->isActive());
            QVERIFY(login->ButtonEnviarClave->isHidden());
        }
    }

    void accountCreationChecks_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("message");
        const QString email = QStringLiteral("Debe especificar un email válido");
        const QString key = QStringLiteral("Debe especificar una clave válida");
        QTest::newRow("no at sign") << "ana.correo.es" << "x" << email;
        QTest::newRow("no point") << "ana@correo" << "x" << email;
        QTest::newRow("address checked before password") << "ana" << "" << email;
        QTest::newRow("empty password") << "ana@correo.es" << "" << key;
        QTest::newRow("quote in password") << "ana@correo.es" << "o'k" << key;
        QTest::newRow("existing account") << m_existing << "x" << "La cuenta ya existe.";
    }
    void accountCreationChecks()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, message);
        LoginFixture fixture;
        TFormLogin *login = fixture.open();
        login->EditUser->setText(user);
        login->EditPass->setText(pass);
        login->ButtonCrearClick();
        QCOMPARE(login->LabelInfo->text(), message);
        QCOMPARE(login->EditCapcha->property("HelpKeyword").toString(), QString());
        QVERIFY(login->EditCapcha->isHidden());
        QVERIFY(!login->ButtonLogon->isHidden());
        QVERIFY(login->EditUser->isEnabled());
    }

    void wrongCode_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("typed");
        QTest::newRow("no code sent") << "" << "123456";
        QTest::newRow("nothing typed") << "012345" << "";
        QTest::newRow("one digit differs") << "012345" << "012346";
        QTest::newRow("leading zero left out") << "012345" << "12345";
    }
    void wrongCode()
    {
        QFETCH(QString, sent);
        QFETCH(QString, typed);
        LoginFixture fixture;
        fixture.cutCloud();   // an account creation would fail here
        TFormLogin *login = fixture.open();
        login->EditCapcha->setProperty("HelpKeyword", sent);
        login->EditCapcha->setText(typed);
        login->ButtonValidarClick();
        QCOMPARE(login->LabelInfo->text(), QStringLiteral("El código no es correcto."));
        QCOMPARE(login->result(), 0);
    }

    // Wrong passwords and account codes are slowed down after a few: the button waits, the window says how
    // long and keeps handling events, and the button comes back by itself.
    void wrongTriesWait_data()
    {
        QTest::addColumn<bool>("code");   // else the password
        QTest::newRow("password") << false;
        QTest::newRow("account code") << true;
    }
    void wrongTriesWait()
    {
        QFETCH(bool, code);
        LoginFixture fixture;
        TFormLogin *login = fixture.open();
        QPushButton *button = code ? login->ButtonValidar : login->ButtonLogon;
        login->EditUser->setText(m_existing);
        login->EditPass->setText(QStringLiteral("mala"));
        login->EditCapcha->setProperty("HelpKeyword", QStringLiteral("012345"));
        login->EditCapcha->setText(QStringLiteral("999999"));
        for (int i = 0; i <= AttemptThrottle::FreeFailures; ++i) {
            QVERIFY(button->isEnabled());
            button->click();
        }
        QVERIFY(!button->isEnabled());
        QVERIFY2(login->LabelInfo->text().endsWith(
                     QStringLiteral("Demasiados intentos fallidos. Espere 1 segundo antes de volver a intentarlo.")),
                 qPrintable(login->LabelInfo->text()));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 10000);
        QVERIFY(ticks > 0);
        QVERIFY(!login->LabelInfo->text().contains(QLatin1String("Espere")));
        QCOMPARE(login->result(), 0);
        QVERIFY(fixture.module->sWLUser.isEmpty());
    }

    void signIn_data()
    {
        QTest::addColumn<bool>("rightPassword");
        QTest::newRow("right password") << true;
        QTest::newRow("wrong password") << false;
    }
    void signIn()
    {
        QFETCH(bool, rightPassword);
        const QString user = LocalCloudStore::uniqueName(QStringLiteral("ent")) + QStringLiteral("@correo.es");
        CloudTestEnvironment::addUser(user, QStringLiteral("buena|clave"));
        LoginFixture fixture;
        QPointer<TFormLogin> login = fixture.open();
        QSignalSpy finished(login.data(), &QDialog::finished);
        login->EditUser->setText(user);
        login->EditPass->setText(rightPassword ? QStringLiteral("buena|clave") : QStringLiteral("mala"));
        login->ButtonLogonClick();
        if (rightPassword) {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
            QCOMPARE(fixture.module->sWLUser, user);
            QCOMPARE(fixture.server(QStringLiteral("Last")), user);
            QCOMPARE(unscrambled(fixture.server(QStringLiteral("User"))), user + QLatin1Char('|'));
            QCOMPARE(fixture.store.passwords.value(user), QStringLiteral("buena|clave"));
        } else {
            QCOMPARE(finished.size(), 0);
            QCOMPARE(login->LabelInfo->text(), QStringLiteral("Acceso denegado"));
            QCOMPARE(fixture.server(QStringLiteral("User")), QString());
            QVERIFY(fixture.store.passwords.isEmpty());
        }
    }

    // The window is painted while it signs in: its events are handled while the store is asked, and it
    // closes once the sign-in is done.
    void staysPaintedWhileSigningIn()
    {
        FaultProxy proxy(LocalCloudStore::settings().tableEndpoint);
        proxy.failAt("/SYSTEMUSERS()", 1, FaultProxy::Fault::Hold);
        LoginFixture fixture;
        fixture.module->AzureConnectionInfo.tableEndpoint = proxy.url();
        fixture.module->AzureConnectionInfo.requestTimeoutSeconds = 5;
        QPointer<TFormLogin> login = fixture.open();
        login->show();
        QVERIFY(QTest::qWaitForWindowExposed(login.data()));
        QSignalSpy finished(login.data(), &QDialog::finished);
        login->EditUser->setText(m_existing);
        login->EditPass->setText(QStringLiteral("clave"));
        login->TimerClave->stop();
        bool signingIn = true;
        bool paintedMeanwhile = false;
        QTimer::singleShot(50, login.data(), [&] {
            login->LabelInfo->setText(QStringLiteral("..."));
            login->LabelInfo->repaint();
            paintedMeanwhile = signingIn && proxy.holding();
            proxy.release();
        });
        QTest::mouseClick(login->ButtonLogon, Qt::LeftButton);
        signingIn = false;
        QVERIFY(paintedMeanwhile);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(fixture.module->sWLUser, m_existing);
    }
};

QTEST_MAIN(TestFormLogin)
#include "tst_formlogin.moc"
