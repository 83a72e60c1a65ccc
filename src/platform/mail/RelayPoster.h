#pragma once

#include "MailTimeLimit.h"

#include <QString>

#include <chrono>

// Posts a mail as a multipart form to an HTTP mail relay.
class RelayPoster {
public:
    // timeLimit: the longest the exchange may take besides the time the form's size needs (MailTimeLimit).
    explicit RelayPoster(QString url, std::chrono::milliseconds timeLimit = MailTimeLimit::Default);

    // Fields "Para", "CC", "BCC", "Asunto", then "Html" when the body contains "</", else "Texto";
    // the body field is the Base64 of its UTF-8 bytes in 76-character lines joined by CR LF.
    // Answers the response body as text whatever the HTTP status; throws MailError when the
    // relay cannot be reached or does not answer in time.
    QString post(const QString &to, const QString &cc, const QString &bcc, const QString &subject,
                 const QString &body) const;

private:
    QString m_url;
    std::chrono::milliseconds m_timeLimit;
};
