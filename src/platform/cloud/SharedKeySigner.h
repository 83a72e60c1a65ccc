#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// Authorization header values of the SharedKey scheme for the table and blob services.
// Holds the decoded account key; never prints it.
class SharedKeySigner {
public:
    using Pairs = QList<QPair<QByteArray, QByteArray>>;

    SharedKeySigner(const QString &accountName, const QString &base64Key);

    // RFC 1123 date for x-ms-date: "Tue, 06 Oct 2020 12:34:56 GMT".
    static QByteArray httpDate(const QDateTime &moment);
    // The UTC moment of such a date (a Date header); invalid when the text is not one.
    static QDateTime parseHttpDate(QByteArrayView text);

    // Table service: VERB, Content-MD5 (unused), Content-Type, date and the signed path.
    QByteArray tableAuthorization(QByteArrayView verb, QByteArrayView contentType, QByteArrayView date,
                                  QByteArrayView path) const;
    // Blob service: the standard headers and x-ms- headers taken from headers (names in any case,
    // values trimmed as sent), query parameters decoded.
    QByteArray blobAuthorization(QByteArrayView verb, const Pairs &headers, qint64 contentLength,
                                 QByteArrayView path, const Pairs &query) const;

private:
    QByteArray canonicalizedResource(QByteArrayView path) const;
    QByteArray authorization(const QByteArray &stringToSign) const;

    QByteArray m_account;
    QByteArray m_key;
};
