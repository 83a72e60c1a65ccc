#pragma once

#include <QString>

// The SMTP server and login a mail is sent through.
struct SmtpAccount {
    enum class Security {
        None,        // plain smtp://, no encryption
        StartTls,    // smtp:// switched to TLS after the greeting; refused when the server offers no STARTTLS
        ImplicitTls  // smtps://, TLS from the first byte
    };

    QString host;
    int port = 25;
    Security security = Security::None;
    QString user;         // no login when empty
    QString password;
    QString extraCaFile;  // PEM certificates trusted besides the system store; none when empty
};
