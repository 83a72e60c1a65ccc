#include "MainWindowSignIn.h"

#include "Main.h"
#include "UnitFormLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

bool MainWindowSignIn::signIn(TMainForm &form, const QString &user, const QString &pass)
{
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *login = qobject_cast<TFormLogin *>(QApplication::activeModalWidget())) {
            answer.stop();
            login->EditUser->setText(user);
            login->EditPass->setText(pass);
            login->ButtonLogon->click();
        }
    });
    answer.start();
    form.show();
    return QTest::qWaitFor([&] { return form.TimerLogin->isActive(); }, 30000);
}
