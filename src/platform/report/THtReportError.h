#pragma once

#include <QString>

#include <stdexcept>

// A template that cannot be parsed or fails while rendering. line is the template's line (1-based; 0 when
// unknown), sourceLine that line's text.
class THtReportError : public std::runtime_error {
public:
    enum Stage { Parse, Render };

    THtReportError(Stage stage, const QString &message, int line, const QString &sourceLine = QString())
        : std::runtime_error(message.toStdString()), m_stage(stage), m_message(message), m_line(line),
          m_sourceLine(sourceLine)
    {
    }

    Stage stage() const { return m_stage; }
    QString message() const { return m_message; }
    int line() const { return m_line; }
    QString sourceLine() const { return m_sourceLine; }

private:
    Stage m_stage;
    QString m_message;
    int m_line;
    QString m_sourceLine;
};
