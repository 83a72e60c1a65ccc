#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A type as a declaration writes it, before the resolver gives it meaning: a name ("Integer", "TPoint"),
// an array with its dimensions, a record with its fields, an enumeration with its names or a subrange.
struct ScriptTypeSyntax {
    enum class Kind { Named, Array, Record, Enumeration, Subrange };
    struct Dimension {
        bool isStatic = false;
        qint64 low = 0;
        qint64 high = -1;
    };
    struct Field {
        QString name;
        std::shared_ptr<ScriptTypeSyntax> type;
    };

    Kind kind = Kind::Named;
    QString name;                        // Named: as written
    QString key;                         // Named: lower case
    std::vector<Dimension> dimensions;   // Array: outermost first
    std::shared_ptr<ScriptTypeSyntax> element;
    std::vector<Field> fields;           // Record
    QStringList names;                   // Enumeration
    qint64 low = 0;                      // Subrange
    qint64 high = 0;
    int line = 0;
    int column = 0;

    static std::shared_ptr<ScriptTypeSyntax> named(const QString &name, int line = 0, int column = 0)
    {
        auto syntax = std::make_shared<ScriptTypeSyntax>();
        syntax->name = name;
        syntax->key = name.toLower();
        syntax->line = line;
        syntax->column = column;
        return syntax;
    }
};
