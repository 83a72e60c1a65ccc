#pragma once

#include <QByteArray>
#include <QJsonObject>

// Parses raw mail bytes with Python's email package (tests/peers/parse_mail.py).
class MailTreeReader {
public:
    // {"subject", "from": [name, address], "to", "cc", "headers": [[name, value]], "tree"}; empty on failure.
    static QJsonObject parse(const QByteArray &raw);
    // Names of the header fields, in order.
    static QStringList headerNames(const QJsonObject &mail);
    // The values of the header fields with this name (any case).
    static QStringList headerValues(const QJsonObject &mail, const QString &name);
};
