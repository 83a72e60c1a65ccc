#pragma once

#include "MailMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns a MailMessage into RFC 5322 bytes with its MIME tree, and gives its envelope.
//
// Shape: a plain body is one text/plain part; an HTML body is a multipart/alternative of text/plain
// and text/html, the HTML inside a multipart/related with one inline part per local image; with
// attachments everything goes inside a multipart/mixed. BCC addresses are never written as a header.
class MailMessageBuilder {
public:
    // Throws MailError when an attachment or a local image file cannot be read.
    static QByteArray build(const MailMessage &message);
    static QString envelopeSender(const MailMessage &message);
    // To, CC and BCC in this order.
    static QStringList envelopeRecipients(const MailMessage &message);
};
