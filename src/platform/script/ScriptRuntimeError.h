#pragma once

#include "ScriptMessages.h"

#include <QString>
#include <stdexcept>

// An error raised while a script runs: the script's own raise, a failed conversion or call, or an error
// thrown by a host function. className is the script exception class ("Exception", "EConvertError"...).
// The line (1-based, 0 when not yet known) and the routine (empty for the main block) tell where it happened.
class ScriptRuntimeError : public std::runtime_error {
public:
    explicit ScriptRuntimeError(const QString &message, const QString &className = QStringLiteral("Exception"))
        : std::runtime_error(message.toStdString()), m_message(message), m_className(className)
    {
    }

    QString message() const { return m_message; }
    QString className() const { return m_className; }
    // The error number Basic's Err shows; 0 when the error did not set one.
    int number() const { return m_number; }
    void setNumber(int number) { m_number = number; }
    // Where Basic's Err.Raise says the error comes from; empty when it did not say.
    QString source() const { return m_source; }
    void setSource(const QString &source) { m_source = source; }
    int line() const { return m_line; }
    QString routine() const { return m_routine; }
    bool hasLocation() const { return m_line > 0; }

    void setLocation(int line, const QString &routine)
    {
        m_line = line;
        m_routine = routine;
        const QString located = routine.isEmpty()
            ? ScriptMessages::tr("%1 (main block, line %2)").arg(m_message).arg(line)
            : ScriptMessages::tr("%1 (routine %2, line %3)").arg(m_message, routine).arg(line);
        m_what = located.toStdString();
    }
    const char *what() const noexcept override { return m_what.empty() ? std::runtime_error::what() : m_what.c_str(); }

private:
    QString m_message;
    QString m_className;
    int m_number = 0;
    QString m_source;
    int m_line = 0;
    QString m_routine;
    std::string m_what;
};
