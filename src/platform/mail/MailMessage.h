#pragma once

#include <QString>
#include <QStringList>

// One mail as the caller describes it; the builder turns it into RFC 5322 bytes.
struct MailMessage {
    QString fromAddress;
    QString fromName;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;
    bool isHtml = false;
    QStringList attachments;      // file paths
    bool readReceipt = false;     // asks for a receipt at fromAddress
    bool highPriority = false;

    // Address list text: pieces separated by ";" (a "," may stand in a display name), trimmed, empty
    // pieces skipped. A piece is an address, alone or after a display name (see MailAddress).
    static QStringList splitAddresses(const QString &text);
    // File list text: pieces separated by ";", trimmed, empty pieces skipped.
    static QStringList splitFiles(const QString &text);
    // A body is HTML when it contains "</".
    static bool looksLikeHtml(const QString &body);
};
