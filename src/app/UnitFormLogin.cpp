/*
 * Runs the modal sign-in. The constructor fills the user and password edits from the config file
 * and the credential store, and a successful "Acceder" writes them back before accepting. Creating
 * an account takes two steps: ButtonCrearClick checks the typed email and password, mails a
 * six-digit code kept in a property of EditCapcha and swaps in the validation row;
 * ButtonValidarClick then compares the typed code, creates the account and signs in. A 750 ms
 * timer restarted by each edit shows "Enviar clave" only when the data module finds a password for
 * the typed email.
 */
#include "UnitFormLogin.h"

#include "CloudNames.h"
#include "ComponentName.h"
#include "CredentialStore.h"
#include "DesktopSettings.h"
#include "IniFile.h"
#include "UnitDataModuleMain.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using CloudNames::TemplateAccount;
// Config section and keys: "User" holds the scrambled "user|" text, "Last" the plain name of the
// last remembered user.
const QString Server = QStringLiteral("Server");
const QString UserKey = QStringLiteral("User");
const QString LastKey = QStringLiteral("Last");
// Name of the dynamic property on EditCapcha that holds the mailed code; empty while no code is
// pending.
const char *const CodeProperty = "HelpKeyword";

bool looksLikeEmail(const QString &text)
{
    // Only the presence of both characters anywhere is checked: text with '@' and '.' passes, text
    // with '@' and no dot does not.
    return text.contains(QLatin1Char('.')) && text.contains(QLatin1Char('@'));
}

// The "User" value: the text scrambled, as UTF-8, in Base64 on one line.
QString scrambled(const QString &text)
{
    // EncodeDecode, then UTF-8, then Base64; Base64 output is plain ASCII, so Latin-1 turns it
    // into a QString without loss.
    return QString::fromLatin1(TDataModuleMain::EncodeDecode(text).toUtf8().toBase64());
}

QString unscrambled(const QString &value)
{
    // The exact reverse of scrambled, its steps in the opposite order.
    return TDataModuleMain::EncodeDecode(QString::fromUtf8(QByteArray::fromBase64(value.toLatin1())));
}

}

QString GenerateNumericCode(int n)
{
    QString code;
    // Each digit is bounded(10), 0 to 9, added to '0'; n of 0 or less gives an empty string.
    for (int i = 0; i < n; ++i)
        code += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return code;
}

TFormLogin::TFormLogin(QWidget *owner, CredentialStore &credentials)
    : QDialog(owner), m_credentials(credentials)
{
    setObjectName(QStringLiteral("FormLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A dialog with a title and a close box: without the customize hint window managers add minimise
    // and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(470, 395);
    // The widgets are built before the connects below, which need them.
    buildLayout();

    TimerClave = named(new QTimer(this), "TimerClave");
    TimerClave->setInterval(750);
    connect(TimerClave, &QTimer::timeout, this, &TFormLogin::TimerClaveTimer);
    // textEdited fires only for typing, not for setText, so readLogin and the lower-casing do not
    // restart the timer.
    connect(EditUser, &QLineEdit::textEdited, this, &TFormLogin::EditUserChangeTracking);
    connect(ButtonEnviarClave, &QPushButton::clicked, this, &TFormLogin::ButtonEnviarClaveClick);
    connect(ButtonValidar, &QPushButton::clicked, this, &TFormLogin::ButtonValidarClick);
    connect(ButtonLogon, &QPushButton::clicked, this, &TFormLogin::ButtonLogonClick);
    connect(ButtonCrear, &QPushButton::clicked, this, &TFormLogin::ButtonCrearClick);

    // Reading the remembered sign-in needs the edits built; the timer then checks the remembered
    // user once 750 ms pass.
    ReadOrWriteLogin(false);
    TimerClave->start();
    CenterOnScreen(this);
}

void TFormLogin::buildLayout()
{
    LayoutContainer = named(new QWidget(this), "LayoutContainer");
    LayoutContainer->setStyleSheet(QStringLiteral("QWidget#LayoutContainer { background: white; }"
                                                  "QLabel#LabelApp { color: #1f5f99; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(LayoutContainer);

    LabelApp = named(new QLabel(QStringLiteral("Fondalia"), LayoutContainer), "LabelApp");
    LabelApp->setFixedHeight(49);
    LabelApp->setAlignment(Qt::AlignCenter);
    QFont titleFont = LabelApp->font();
    titleFont.setPixelSize(30);
    LabelApp->setFont(titleFont);

    LabelInfo = named(new QLabel(LayoutContainer), "LabelInfo");
    LabelInfo->setAlignment(Qt::AlignCenter);
    LabelInfo->setWordWrap(true);
    LabelInfo->setMinimumHeight(34);
    LabelInfo->setStyleSheet(QStringLiteral("color: red;"));

    ImagenFondo = named(new QLabel(LayoutContainer), "ImagenFondo");
    ImagenFondo->setPixmap(QPixmap(QStringLiteral(":/app/login-fondo.png")));
    ImagenFondo->setScaledContents(true);

    auto *column = new QVBoxLayout(LayoutContainer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(LabelApp);
    column->addWidget(LabelInfo);
    column->addWidget(ImagenFondo, 1);

    // The controls are children of the picture label, so the grid lays them out over the scaled
    // image.
    Label1 = named(new QLabel(QStringLiteral("Usuario:"), ImagenFondo), "Label1");
    EditUser = named(new QLineEdit(ImagenFondo), "EditUser");
    EditUser->setPlaceholderText(QStringLiteral("Su email"));
    // The user name is shown and kept in lower case.
    connect(EditUser, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString lower = text.toLower();
        // setText emits textChanged again; the second time the text is already lower case, so the
        // lambda stops there.
        if (lower != text) {
            const int cursor = EditUser->cursorPosition();
            EditUser->setText(lower);
            // setText puts the cursor at the end; it goes back to where the typing was.
            EditUser->setCursorPosition(cursor);
        }
    });
    ButtonEnviarClave = named(new QPushButton(QStringLiteral("Enviar clave"), ImagenFondo), "ButtonEnviarClave");
    ButtonEnviarClave->hide();

    Label2 = named(new QLabel(QStringLiteral("Password:"), ImagenFondo), "Label2");
    EditPass = named(new QLineEdit(ImagenFondo), "EditPass");
    EditPass->setEchoMode(QLineEdit::Password);
    EditPass->setPlaceholderText(QStringLiteral("Su contraseña"));
    CheckBoxRecordar = named(new QCheckBox(QStringLiteral("Recordar"), ImagenFondo), "CheckBoxRecordar");
    CheckBoxRecordar->setChecked(true);
    // Checked while hidden, so writeLogin takes its remembering branch.
    CheckBoxRecordar->hide();

    LabelValidar = named(new QLabel(QStringLiteral("Validación:"), ImagenFondo), "LabelValidar");
    LabelValidar->hide();
    EditCapcha = named(new QLineEdit(ImagenFondo), "EditCapcha");
    // No code is pending at first; ButtonValidarClick refuses an empty typed code, so the empty
    // property never matches.
    EditCapcha->setProperty(CodeProperty, QString());
    EditCapcha->hide();
    ButtonValidar = named(new QPushButton(QStringLiteral("Validar"), ImagenFondo), "ButtonValidar");
    ButtonValidar->hide();

    ButtonLogon = named(new QPushButton(QStringLiteral("Acceder"), ImagenFondo), "ButtonLogon");
    ButtonLogon->setDefault(true);
    ButtonCrear = named(new QPushButton(QStringLiteral("Crear una cuenta gratis"), ImagenFondo), "ButtonCrear");

    auto *grid = new QGridLayout(ImagenFondo);
    grid->setContentsMargins(32, 28, 32, 24);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    grid->setColumnMinimumWidth(2, 100);
    grid->setColumnStretch(1, 1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(EditUser, 0, 1);
    grid->addWidget(ButtonEnviarClave, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(EditPass, 1, 1);
    grid->addWidget(CheckBoxRecordar, 1, 2);
    grid->addWidget(LabelValidar, 2, 0);
    grid->addWidget(EditCapcha, 2, 1);
    grid->addWidget(ButtonValidar, 2, 2);
    // Row 2 keeps the edit's height while its controls are hidden, so the rows below stay put when
    // the validation row is shown.
    grid->setRowMinimumHeight(2, EditCapcha->sizeHint().height());
    grid->addWidget(ButtonLogon, 3, 1);
    grid->addWidget(ButtonCrear, 4, 1);
    grid->setRowStretch(5, 1);

    for (QPushButton *button : {ButtonLogon, ButtonCrear})
        button->setMinimumHeight(30);
    QWidget::setTabOrder(EditUser, EditPass);
    QWidget::setTabOrder(EditPass, ButtonEnviarClave);
    QWidget::setTabOrder(ButtonEnviarClave, CheckBoxRecordar);
    QWidget::setTabOrder(CheckBoxRecordar, EditCapcha);
    QWidget::setTabOrder(EditCapcha, ButtonValidar);
    QWidget::setTabOrder(ButtonValidar, ButtonLogon);
    QWidget::setTabOrder(ButtonLogon, ButtonCrear);
}

void TFormLogin::ReadOrWriteLogin(bool bWrite)
{
    // The config file is opened anew on each call.
    IniFile cfg(DesktopSettings::ConfigFile(*DataModuleMain));
    if (bWrite)
        writeLogin(cfg);
    else
        readLogin(cfg);
}

void TFormLogin::readLogin(IniFile &cfg)
{
    const QString stored = cfg.ReadString(Server, UserKey);
    if (!stored.isEmpty()) {
        const QString text = unscrambled(stored);
        // Traced: "u|p" gives user "u" and pass "p"; "u|" gives an empty pass, read below from the
        // store; with no bar, bar is -1, the user is empty and the whole text becomes the pass.
        const qsizetype bar = text.indexOf(QLatin1Char('|'));
        const QString user = bar < 0 ? QString() : text.left(bar);
        QString pass = text.mid(bar + 1);
        if (!pass.isEmpty()) {
            // An older file keeps the password itself: it moves to the credential store, and leaves the file
            // only once the store has taken it (without a user name it has nowhere to go, and goes).
            if (user.isEmpty() || m_credentials.WritePassword(user, pass)) {
                // The file keeps "user|" without the password, or an empty value when there is no
                // user.
                cfg.WriteString(Server, UserKey, user.isEmpty() ? QString() : scrambled(user + QLatin1Char('|')));
                cfg.UpdateFile();
            }
        } else if (!user.isEmpty()) {
            pass = m_credentials.ReadPassword(user).value_or(QString());
        }
        EditUser->setText(user);
        EditPass->setText(pass);
        // Read only when a user entry is stored, so it stays empty otherwise.
        sLastLogin = cfg.ReadString(Server, LastKey);
    }
    // With nothing remembered, the built-in account is proposed.
    if (EditUser->text().isEmpty())
        EditUser->setText(TemplateAccount);
    // A remembered user whose password is not available types it; only the built-in account is proposed whole.
    if (EditPass->text().isEmpty() && EditUser->text() == TemplateAccount)
        EditPass->setText(TemplateAccount);
    if (EditPass->text().isEmpty())
        EditPass->setFocus();
}

void TFormLogin::writeLogin(IniFile &cfg)
{
    const QString user = EditUser->text();
    if (CheckBoxRecordar->isChecked()) {
        const QString previous = cfg.ReadString(Server, LastKey);
        // Only one password stays remembered: a different last user's is removed from the store
        // first.
        if (!previous.isEmpty() && previous != user)
            m_credentials.DeletePassword(previous);
        const bool remembered = m_credentials.WritePassword(user, EditPass->text());
        // A password that an older file keeps for this user stays there until the store takes it.
        if (remembered || cfg.ReadString(Server, UserKey) != scrambled(user + QLatin1Char('|') + EditPass->text()))
            cfg.WriteString(Server, UserKey, scrambled(user + QLatin1Char('|')));
        // "Last" takes the plain user name, read back into sLastLogin.
        cfg.WriteString(Server, LastKey, user);
    } else {
        // Not remembering removes this user's password and empties "User"; "Last" is left as it
        // was.
        m_credentials.DeletePassword(user);
        cfg.WriteString(Server, UserKey, QString());
    }
    cfg.UpdateFile();
}

void TFormLogin::EditUserChangeTracking()
{
    // Restarting on each edit makes the check run 750 ms after the last keystroke.
    TimerClave->stop();
    TimerClave->start();
}

void TFormLogin::TimerClaveTimer()
{
    // Stopped at once so the repeating timer checks once per pause; text that does not look like
    // an email leaves the button as it was.
    TimerClave->stop();
    if (looksLikeEmail(EditUser->text()))
        ButtonEnviarClave->setVisible(!DataModuleMain->FindPassFromUser(EditUser->text()).isEmpty());
}

void TFormLogin::ButtonLogonClick()
{
    // The remembered sign-in is written only after Login succeeds, and before the dialog is
    // accepted.
    if (DataModuleMain->Login(EditUser->text(), EditPass->text(), sLastLogin)) {
        ReadOrWriteLogin(true);
        accept();
    } else {
        // The data module's SignInAttempts throttle decides whether ButtonLogon must wait.
        refuse(QStringLiteral("Acceso denegado"), ButtonLogon, DataModuleMain->SignInAttempts);
    }
}

void TFormLogin::ButtonCrearClick()
{
    // Any earlier code is dropped first, so a refused request leaves nothing ButtonValidarClick
    // could accept.
    EditCapcha->setProperty(CodeProperty, QString());
    const QString user = EditUser->text();
    if (!looksLikeEmail(user)) {
        LabelInfo->setText(QStringLiteral("Debe especificar un email válido"));
        return;
    }
    // An empty password, or one holding an apostrophe, is refused.
    if (EditPass->text().isEmpty() || EditPass->text().contains(QLatin1Char('\''))) {
        LabelInfo->setText(QStringLiteral("Debe especificar una clave válida"));
        return;
    }
    if (!DataModuleMain->FindPassFromUser(user).isEmpty()) {
        LabelInfo->setText(QStringLiteral("La cuenta ya existe."));
        return;
    }
    const QString code = GenerateNumericCode(6);
    EditCapcha->setProperty(CodeProperty, code);
    // The lambda captures code by reference; runBlocked calls it before returning, while code
    // still exists.
    runBlocked([&] {
        sendMail(QStringLiteral("Fondalia - Nueva cuenta"),
                 QStringLiteral("Para completar el alta de su cuenta introduzca el siguiente código en la aplicación: ")
                     + code);
    });

    // From here only the validation row is usable; the user and password are frozen, so the
    // account is created for the address the code went to.
    EditUser->setEnabled(false);
    EditPass->setEnabled(false);
    for (QWidget *widget : std::initializer_list<QWidget *>{CheckBoxRecordar, ButtonEnviarClave, ButtonCrear, ButtonLogon})
        widget->hide();
    for (QWidget *widget : std::initializer_list<QWidget *>{EditCapcha, ButtonValidar, LabelValidar})
        widget->show();
    // Enter now validates instead of signing in.
    ButtonValidar->setDefault(true);
    EditCapcha->setFocus();
    LabelInfo->setText(QStringLiteral("Revise su email e introduzca el código suministrado para validarlo"));
}

void TFormLogin::ButtonValidarClick()
{
    const QString typed = EditCapcha->text();
    // While the throttle asks to wait, nothing is compared and no failure is counted.
    if (m_codeAttempts.waitMsecs() > 0) {
        refuse(QString(), ButtonValidar, m_codeAttempts);
        return;
    }
    // An empty typed code is refused even when no code is pending.
    if (typed.isEmpty() || typed != EditCapcha->property(CodeProperty).toString()) {
        m_codeAttempts.failed();
        refuse(QStringLiteral("El código no es correcto."), ButtonValidar, m_codeAttempts);
        return;
    }
    m_codeAttempts.succeeded();
    runBlocked([this] { DataModuleMain->CreateAccount(EditUser->text(), EditPass->text()); });
    // The sign-in waits for the account's starting rows.
    LabelInfo->setText(QStringLiteral("Preparando su cuenta..."));
    // Signs in at once with the same user and password, remembering them on success.
    ButtonLogonClick();
}

void TFormLogin::ButtonEnviarClaveClick()
{
    const QString user = EditUser->text();
    if (!looksLikeEmail(user)) {
        LabelInfo->setText(QStringLiteral("Debe especificar un email válido"));
        return;
    }
    // The stored password itself goes in the mail body.
    const QString pass = DataModuleMain->FindPassFromUser(user);
    if (pass.isEmpty()) {
        LabelInfo->setText(QStringLiteral("La cuenta no existe para este usuario"));
        return;
    }
    runBlocked([&] {
        sendMail(QStringLiteral("Fondalia - Recuperar clave"), QStringLiteral("Su clave para acceder al sistema es: ") + pass);
    });
    LabelInfo->setText(QStringLiteral("Revise su email para recuperar su clave"));
}

void TFormLogin::refuse(const QString &reason, QPushButton *button, const AttemptThrottle &attempts)
{
    // A wait of 0 just shows the reason; otherwise the reason and the throttle's wait message go
    // on two lines.
    const qint64 wait = attempts.waitMsecs();
    if (wait == 0) {
        LabelInfo->setText(reason);
        return;
    }
    LabelInfo->setText(reason.isEmpty() ? attempts.waitMessage() : reason + QLatin1Char('\n') + attempts.waitMessage());
    button->setEnabled(false);
    // The button is the timer's context, so the call is dropped if the button goes first;
    // afterwards only the reason stays shown.
    QTimer::singleShot(wait, button, [this, button, reason] {
        button->setEnabled(true);
        LabelInfo->setText(reason);
    });
}

void TFormLogin::runBlocked(const std::function<void()> &request)
{
    // The destructor enables the container again however the request ends, a thrown exception
    // included.
    struct Reenable {
        QWidget *container;
        ~Reenable() { container->setEnabled(true); }
    } reenable{LayoutContainer};
    LayoutContainer->setEnabled(false);
    // Paints the disabled look before the blocking request, leaving clicks and keys unprocessed
    // meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    request();
}

void TFormLogin::sendMail(const QString &subject, const QString &body)
{
    // The typed user name and the settings' MakerMailbox are passed to SendEmailApp with the
    // subject and body.
    DataModuleMain->SendEmailApp(EditUser->text(), subject, body, QString(),
                                 DesktopSettings(*DataModuleMain).MakerMailbox(), QString());
}
