#pragma once

#include "AttemptThrottle.h"

#include <QDialog>

#include <functional>

class CredentialStore;
class IniFile;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Text of n decimal digits from the system's secure random source; may begin with "0".
QString GenerateNumericCode(int n);

// The modal sign-in window: sign in, create a free account confirmed by a mailed code, or have the
// password mailed. Remembers the last successful sign-in ("cfg.ini" [Server] and the credential store).
class TFormLogin : public QDialog {
    Q_OBJECT
public:
    TFormLogin(QWidget *owner, CredentialStore &credentials);

    // The user name of the last remembered sign-in; empty when nothing is remembered.
    QString sLastLogin;

    QWidget *LayoutContainer;
    QLabel *LabelApp;
    QLabel *LabelInfo;
    QLabel *ImagenFondo;
    QLabel *Label1;
    QLineEdit *EditUser;
    QPushButton *ButtonEnviarClave;
    QLabel *Label2;
    QLineEdit *EditPass;
    QCheckBox *CheckBoxRecordar;
    QLabel *LabelValidar;
    QLineEdit *EditCapcha;   // the mailed code is kept in its "HelpKeyword" property
    QPushButton *ButtonValidar;
    QPushButton *ButtonLogon;
    QPushButton *ButtonCrear;
    QTimer *TimerClave;

    // Reads the remembered sign-in into the edits (false) or remembers the current one (true).
    void ReadOrWriteLogin(bool bWrite);

public slots:
    void EditUserChangeTracking();
    void TimerClaveTimer();
    void ButtonLogonClick();
    void ButtonCrearClick();
    void ButtonValidarClick();
    void ButtonEnviarClaveClick();

private:
    void buildLayout();
    void readLogin(IniFile &cfg);
    void writeLogin(IniFile &cfg);
    // Runs a cloud or mail request with the window disabled and drawn so; enabled again afterwards.
    void runBlocked(const std::function<void()> &request);
    void sendMail(const QString &subject, const QString &body);
    // Shows why a try failed; while the next one must wait, button stays disabled and the wait is said.
    void refuse(const QString &reason, QPushButton *button, const AttemptThrottle &attempts);

    CredentialStore &m_credentials;
    AttemptThrottle m_codeAttempts;
};
