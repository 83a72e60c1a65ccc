/*
 * Builds SharedKey Authorization values. Each public signing method assembles a newline-separated
 * string to sign from the request parts and appends the canonicalized resource "/<account><path>".
 * authorization() then signs it with HMAC-SHA256 under the base64-decoded key, giving "SharedKey
 * <account>:<base64 signature>". The date helpers write and read the RFC 1123 form with the C
 * locale, so day and month names stay English whatever the system locale.
 */
#include "SharedKeySigner.h"

#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QTimeZone>

#include <algorithm>

namespace {

// Returns the first header whose name matches without regard to case. It is empty when the header
// is absent, which leaves an empty line in the string to sign.
QByteArray headerValue(const SharedKeySigner::Pairs &headers, QByteArrayView name)
{
    for (const auto &header : headers) {
        if (QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

QByteArray canonicalizedHeaders(const SharedKeySigner::Pairs &headers)
{
    SharedKeySigner::Pairs storageHeaders;
    for (const auto &header : headers) {
        // Only x-ms- headers are signed here; their names are trimmed and lowercased before the
        // sort, while values stay as given.
        const QByteArray name = header.first.trimmed().toLower();
        if (name.startsWith("x-ms-"))
            storageHeaders.append({name, header.second});
    }
    // Sorting the pairs orders them by name, then by value for equal names.
    std::sort(storageHeaders.begin(), storageHeaders.end());
    QByteArray result;
    for (const auto &header : storageHeaders)
        result += header.first + ':' + header.second + '\n';
    return result;
}

} // namespace

SharedKeySigner::SharedKeySigner(const QString &accountName, const QString &base64Key)
    : m_account(accountName.toUtf8()), m_key(QByteArray::fromBase64(base64Key.toLatin1()))
{
}

QByteArray SharedKeySigner::httpDate(const QDateTime &moment)
{
    return QLocale::c().toString(moment.toUTC(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
}

QDateTime SharedKeySigner::parseHttpDate(QByteArrayView text)
{
    // "Tue, 06 Oct 2020 12:34:56 GMT": day and time read apart, so no local clock rule touches them.
    const QString date = QString::fromLatin1(text.trimmed());
    // 29 is the exact length of "Tue, 06 Oct 2020 12:34:56 GMT": the first 16 characters hold the
    // day and characters 17 to 24 hold the time.
    if (date.size() != 29 || !date.endsWith(QLatin1String(" GMT")))
        return QDateTime();
    const QDate day = QLocale::c().toDate(date.left(16), QStringLiteral("ddd, dd MMM yyyy"));
    const QTime time = QTime::fromString(date.mid(17, 8), QStringLiteral("hh:mm:ss"));
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(day, time, QTimeZone::utc());
}

QByteArray SharedKeySigner::tableAuthorization(QByteArrayView verb, QByteArrayView contentType, QByteArrayView date,
                                               QByteArrayView path) const
{
    QByteArray stringToSign;
    stringToSign += verb;
    // The empty line stands in the Content-MD5 position, which is always signed empty here.
    stringToSign += "\n\n";
    stringToSign += contentType;
    stringToSign += '\n';
    stringToSign += date;
    stringToSign += '\n';
    stringToSign += canonicalizedResource(path);
    return authorization(stringToSign);
}

QByteArray SharedKeySigner::blobAuthorization(QByteArrayView verb, const Pairs &headers, qint64 contentLength,
                                              QByteArrayView path, const Pairs &query) const
{
    QByteArray stringToSign = verb.toByteArray() + '\n';
    stringToSign += headerValue(headers, "Content-Encoding") + '\n';
    stringToSign += headerValue(headers, "Content-Language") + '\n';
    // A zero length is signed as an empty line, not as 0.
    stringToSign += (contentLength > 0 ? QByteArray::number(contentLength) : QByteArray()) + '\n';
    for (const char *name : {"Content-MD5", "Content-Type", "Date", "If-Modified-Since", "If-Match", "If-None-Match",
                             "If-Unmodified-Since", "Range"})
        stringToSign += headerValue(headers, name) + '\n';
    stringToSign += canonicalizedHeaders(headers);
    stringToSign += canonicalizedResource(path);

    Pairs parameters;
    for (const auto &parameter : query)
        parameters.append({parameter.first.toLower(), parameter.second});
    std::sort(parameters.begin(), parameters.end());
    // Parameters are sorted by lowercased name; repeats of a name join into one line with commas,
    // so comp=list and comp=x give "\ncomp:list,x".
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        if (i > 0 && parameters.at(i).first == parameters.at(i - 1).first) {
            stringToSign += ',' + parameters.at(i).second;
        } else {
            stringToSign += '\n' + parameters.at(i).first + ':' + parameters.at(i).second;
        }
    }
    return authorization(stringToSign);
}

QByteArray SharedKeySigner::canonicalizedResource(QByteArrayView path) const
{
    return '/' + m_account + path.toByteArray();
}

QByteArray SharedKeySigner::authorization(const QByteArray &stringToSign) const
{
    const QByteArray signature = QMessageAuthenticationCode::hash(stringToSign, m_key, QCryptographicHash::Sha256);
    return "SharedKey " + m_account + ':' + signature.toBase64();
}
