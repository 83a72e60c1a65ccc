#pragma once

#include <QObject>

// The script class "Exception": created by "Exception.Create('text')" and handed to handlers as
// "on E: Exception do"; E.Message is the message, E.ClassName the exception class.
class ScriptExceptionObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Message READ message WRITE setMessage)
    Q_PROPERTY(QString ClassName READ className CONSTANT)

public:
    Q_INVOKABLE explicit ScriptExceptionObject(const QString &message, const QString &className = QStringLiteral("Exception"));

    QString message() const { return m_message; }
    void setMessage(const QString &message) { m_message = message; }
    QString className() const { return m_className; }

private:
    QString m_message;
    QString m_className;
};
