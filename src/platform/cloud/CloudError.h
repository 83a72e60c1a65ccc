#pragma once

#include <QString>
#include <stdexcept>

// Raised by the cloud clients for transport failures and for answers they cannot take as a verdict.
class CloudError : public std::runtime_error {
public:
    explicit CloudError(const QString &message, int httpStatus = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_status(httpStatus) {}
    QString message() const { return m_message; }
    int httpStatus() const { return m_status; }

private:
    QString m_message;
    int m_status;
};
