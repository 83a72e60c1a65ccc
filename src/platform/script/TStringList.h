#pragma once

#include <QObject>
#include <QStringList>

// A list of strings as scripts know it: lines, Text joined by line breaks, Count, Add, Delete.
class TStringList : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(int Count READ Count)
public:
    Q_INVOKABLE explicit TStringList(QObject *parent = nullptr) : QObject(parent) {}
    explicit TStringList(const QStringList &lines, QObject *parent = nullptr) : QObject(parent), m_lines(lines) {}

    QString Text() const;                 // every line followed by CR LF
    void setText(const QString &text);    // split at CR LF, LF or CR
    int Count() const { return int(m_lines.size()); }
    const QStringList &lines() const { return m_lines; }

    Q_INVOKABLE QString Strings(int index) const;   // throws std::out_of_range
    Q_INVOKABLE int Add(const QString &line);
    Q_INVOKABLE void Insert(int index, const QString &line);
    Q_INVOKABLE void Delete(int index);
    Q_INVOKABLE void Clear() { m_lines.clear(); }
    Q_INVOKABLE int IndexOf(const QString &line) const;   // without regard to case; -1 when absent

private:
    QStringList m_lines;
};
