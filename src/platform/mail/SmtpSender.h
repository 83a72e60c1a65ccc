#pragma once

#include "MailMessage.h"
#include "MailTimeLimit.h"
#include "SmtpAccount.h"

#include <chrono>

// Sends mails over SMTP with libcurl. Server certificates are always verified. Attachments are read
// from their files while the mail goes out, never held in memory whole.
class SmtpSender {
public:
    // timeLimit: the longest the exchange may take besides the time the mail's size needs (MailTimeLimit).
    explicit SmtpSender(SmtpAccount account, std::chrono::milliseconds timeLimit = MailTimeLimit::Default);

    // Returns once the server accepted the mail; throws MailError naming what failed. Addresses and
    // files are checked before connecting.
    void send(const MailMessage &message) const;

private:
    SmtpAccount m_account;
    std::chrono::milliseconds m_timeLimit;
};
