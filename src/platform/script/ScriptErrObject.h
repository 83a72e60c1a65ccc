#pragma once

#include <QObject>

// Basic's Err: the number, description and source of the last error handled by "On Error"; Clear
// forgets it and Raise raises a new one.
class ScriptErrObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Number READ Number WRITE setNumber)
    Q_PROPERTY(QString Description READ Description WRITE setDescription)
    Q_PROPERTY(QString Source READ Source WRITE setSource)

public:
    int Number() const { return m_number; }
    void setNumber(int number) { m_number = number; }
    QString Description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    QString Source() const { return m_source; }
    void setSource(const QString &source) { m_source = source; }

    Q_INVOKABLE void Clear();
    Q_INVOKABLE void Raise(int number, const QString &source = QString(), const QString &description = QString());

private:
    int m_number = 0;
    QString m_description;
    QString m_source;
};
