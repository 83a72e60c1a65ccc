#pragma once

#include <QString>
#include <stdexcept>

// Raised by the cloud clients for transport failures and for answers they cannot take as a verdict.
class CloudError : public std::runtime_error {
public:
    // answerLost: the request went out and no answer came, so the store may have acted on it.
    explicit CloudError(const QString &message, int httpStatus = 0, bool answerLost = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_status(httpStatus), m_answerLost(answerLost) {}
    QString message() const { return m_message; }
    int httpStatus() const { return m_status; }
    bool answerLost() const { return m_answerLost; }

private:
    QString m_message;
    int m_status;
    bool m_answerLost;
};
