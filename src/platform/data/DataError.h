#pragma once

#include <QString>
#include <stdexcept>

// Raised by the data layer: SQL errors, dataset state errors, unknown fields, conversion failures.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
