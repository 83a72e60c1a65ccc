#pragma once

#include "ScriptValue.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>

#include <memory>
#include <unordered_map>

// Scripts' view of QObjects through their meta-objects: Q_PROPERTY members as properties, public
// Q_INVOKABLE methods and public slots as methods, both case-insensitive ("Name" is objectName unless the
// class has a property of that name). Converts values to and from the Qt types of the members.
// Conversion and call failures raise ScriptRuntimeError.
class ScriptObjectBinding {
public:
    struct Member {
        int property = -1;                 // property index, or -1 for methods
        std::vector<QMetaMethod> methods;  // overloads, told apart by argument count and types
    };

    // The member of the class named key (lower case), or null. Looked up once per class.
    const Member *member(const QMetaObject *meta, const QString &key);

    ScriptValue read(QObject *object, const Member &member) const;
    void write(QObject *object, const Member &member, const ScriptValue &value) const;
    // Calls the overload that takes args.size() arguments and fits their types best.
    ScriptValue invoke(QObject *object, const Member &member, const QList<ScriptValue> &args) const;
    // Calls a Q_INVOKABLE constructor of the class with args.size() arguments.
    QObject *construct(const QMetaObject *meta, const QList<ScriptValue> &args) const;

    // A descendant whose objectName equals name without regard to case; nearer generations first.
    static QObject *findChild(QObject *object, const QString &name);
    // The value converted to a Qt type, for a call argument or a property.
    static QVariant toQt(const ScriptValue &value, QMetaType type);

private:
    using Members = QHash<QString, Member>;
    static int fitness(const QMetaMethod &method, const QList<ScriptValue> &args);

    std::unordered_map<const QMetaObject *, std::unique_ptr<Members>> m_classes;
};
