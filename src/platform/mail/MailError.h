#pragma once

#include <QString>
#include <stdexcept>

// Raised by the mail layer: unreadable files, connection, TLS, login and refusals by the server.
class MailError : public std::runtime_error {
public:
    explicit MailError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
