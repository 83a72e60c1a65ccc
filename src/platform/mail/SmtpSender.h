#pragma once

#include "MailMessage.h"
#include "SmtpAccount.h"

// Sends mails over SMTP with libcurl. Server certificates are always verified.
class SmtpSender {
public:
    explicit SmtpSender(SmtpAccount account);

    // Returns once the server accepted the mail; throws MailError naming what failed.
    void send(const MailMessage &message) const;

private:
    SmtpAccount m_account;
};
