#pragma once

#include "ScriptMessages.h"

#include <QString>
#include <stdexcept>

// A syntax or declaration error found while compiling a script; line and column are 1-based.
class ScriptCompileError : public std::runtime_error {
public:
    ScriptCompileError(const QString &message, int line, int column)
        : std::runtime_error(ScriptMessages::tr("Line %1, column %2: %3").arg(line).arg(column).arg(message).toStdString()),
          m_message(message), m_line(line), m_column(column)
    {
    }
    QString message() const { return m_message; }
    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    QString m_message;
    int m_line;
    int m_column;
};
