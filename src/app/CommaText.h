#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A line of Name=Value items separated by commas; an item holding a comma is written in double quotes,
// with a double quote inside it doubled. Blanks belong to the values.
class CommaText {
public:
    explicit CommaText(const QString &line);

    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<QPair<QString, QString>> &items() const { return m_items; }
    // The value of the first item of that name, compared without regard to case; empty when there is none.
    QString value(const QString &name) const;

private:
    QList<QPair<QString, QString>> m_items;
};
