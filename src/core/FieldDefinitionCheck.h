#pragma once

#include <QString>
#include <QStringList>

// What a new field of the user's own must pass before anything is written: its name becomes a column of
// a local table and of the cloud rows, and part of the names of the record window's controls.
class FieldDefinitionCheck {
public:
    // Empty when a field campo of type tipo can be added to table tabla; otherwise why not, for the user.
    // tables: the local tables; columns: the names tabla already has (compared without regard to case).
    static QString Refusal(const QString &tabla, const QString &campo, const QString &tipo, const QStringList &tables,
                           const QStringList &columns);
    // A letter (of any alphabet) or "_", then letters, their marks, digits and "_": what a column name may be.
    static bool IsPlainName(const QString &name);
};
