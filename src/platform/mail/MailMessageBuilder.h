#pragma once

#include "MailMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Turns a MailMessage into RFC 5322 bytes with its MIME tree, and gives its envelope.
//
// Shape: a plain body is one text/plain part; an HTML body is a multipart/alternative of its readable text
// (HtmlPlainText) and text/html, the HTML inside a multipart/related with one inline part per local image; with
// attachments everything goes inside a multipart/mixed. BCC addresses are never written as a header.
// Every address is checked before anything is built, and a bad one named in the error.
class MailMessageBuilder {
public:
    // The message cut where its attachments begin, so that they can be read from their files while
    // the mail is sent instead of being held in memory.
    struct Parts {
        struct Attachment {
            QString path;
            QByteArray headers;   // its header block, without the blank line; its content is the file in Base64
            qint64 size = 0;      // of the file
        };
        QByteArray headers;       // the message's own header block, without the blank line
        QByteArray body;          // the body entity: its header block, a blank line and its encoded content
        QList<Attachment> attachments;
    };

    // Throws MailError naming a bad address or a file that cannot be read.
    static Parts parts(const MailMessage &message);
    // The whole message, attachments read and encoded.
    static QByteArray build(const MailMessage &message);
    static QString envelopeSender(const MailMessage &message);
    // To, CC and BCC in this order.
    static QStringList envelopeRecipients(const MailMessage &message);
    // The fields of a header block, each with its folded continuation lines.
    static QList<QByteArray> headerFields(const QByteArray &block);
};
