/*
 * Drives the real sign-in dialog from tests. A 50 ms timer polls the active modal widget and, once
 * it is a TFormLogin, stops and hands it to a caller-supplied action that fills and submits it,
 * while the main window is being shown. Success means the main form's TimerLogin became active
 * within 60 seconds.
 */
#include "MainWindowSignIn.h"

#include "Main.h"
#include "UnitFormLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// Shows the main window and answers its sign-in window with answer; true once the sign-in was accepted.
bool answerSignIn(TMainForm &form, const std::function<void(TFormLogin *)> &answer)
{
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *login = qobject_cast<TFormLogin *>(QApplication::activeModalWidget())) {
            poll.stop();
            answer(login);
        }
    });
    poll.start();
    form.show();
    return QTest::qWaitFor([&] { return form.TimerLogin->isActive(); }, 60000);
}
}

bool MainWindowSignIn::signIn(TMainForm &form, const QString &user, const QString &pass)
{
    return answerSignIn(form, [&](TFormLogin *login) {
        login->EditUser->setText(user);
        login->EditPass->setText(pass);
        login->ButtonLogon->click();
    });
}

bool MainWindowSignIn::createAccount(TMainForm &form, const QString &user, const QString &pass)
{
    return answerSignIn(form, [&](TFormLogin *login) {
        const QString code = QStringLiteral("123456");
        login->EditUser->setText(user);
        login->EditPass->setText(pass);
        // The same code is set as the field's HelpKeyword property and typed as its text, so the
        // entered code matches.
        login->EditCapcha->setProperty("HelpKeyword", code);
        login->EditCapcha->setText(code);
        login->ButtonValidar->click();
    });
}
