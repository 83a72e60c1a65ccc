#pragma once

#include <QString>

// Posts a mail as a multipart form to an HTTP mail relay.
class RelayPoster {
public:
    explicit RelayPoster(QString url);

    // Fields "Para", "CC", "BCC", "Asunto", then "Html" when the body contains "</", else "Texto";
    // the body field is the Base64 of its UTF-8 bytes in 76-character lines joined by CR LF.
    // Answers the response body as text whatever the HTTP status; throws MailError when the
    // relay cannot be reached.
    QString post(const QString &to, const QString &cc, const QString &bcc, const QString &subject,
                 const QString &body) const;

private:
    QString m_url;
};
