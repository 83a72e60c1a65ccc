#pragma once

#include "ScriptValue.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>

#include <memory>
#include <unordered_map>

// Scripts' view of QObjects through their meta-objects: the Q_PROPERTY members, public Q_INVOKABLE
// methods and public slots that the application's own classes declare, case-insensitive. Members that
// Qt's classes declare (QObject's deleteLater, setParent, destroyed..., QWidget's) are never visible,
// except objectName as "Name"; nor are the members a class lists in its "ScriptHidden" class info
// (comma-separated names, "*" for all), such as file and connection members.
// An indexed property "Items[i]" is a method Items(index) with a setter setItems(index, value); the
// class info "DefaultProperty" names the one "Obj[i]" means.
// Converts values to and from the Qt types of the members; a set ("[loCaseInsensitive]") converts to
// flags. Conversion and call failures raise ScriptRuntimeError.
class ScriptObjectBinding {
public:
    // An overload of a method, with its types looked up once.
    struct Method {
        QMetaMethod meta;
        int index = -1;                    // absolute method index
        QMetaType result;
        std::vector<QMetaType> parameters;
    };
    struct Member {
        int property = -1;                 // property index, or -1 for methods
        int propertyType = 0;              // the property's meta-type id
        std::vector<Method> methods;       // overloads, told apart by argument count and types
    };

    // The member of the class named key (lower case), or null. Looked up once per class.
    const Member *member(const QMetaObject *meta, const QString &key);
    // The class's default indexed property and its setter, or null.
    const Member *defaultMember(const QMetaObject *meta);
    const Member *defaultSetter(const QMetaObject *meta);

    ScriptValue read(QObject *object, const Member &member) const;
    void write(QObject *object, const Member &member, const ScriptValue &value) const;
    // Calls the overload that takes args.size() arguments and fits their types best.
    ScriptValue invoke(QObject *object, const Member &member, const QList<ScriptValue> &args) const;
    // A method's result or a property's value.
    ScriptValue call(QObject *object, const Member &member, const QList<ScriptValue> &args) const;
    // True when the member is a method with an overload of count arguments.
    static bool takes(const Member &member, int count);
    // Calls a Q_INVOKABLE constructor of the class with args.size() arguments.
    QObject *construct(const QMetaObject *meta, const QList<ScriptValue> &args) const;

    // A descendant whose objectName equals name without regard to case; nearer generations first.
    static QObject *findChild(QObject *object, const QString &name);
    // The value converted to a Qt type, for a call argument or a property.
    static QVariant toQt(const ScriptValue &value, QMetaType type);

private:
    struct Members {
        QHash<QString, Member> byKey;
        QString defaultKey;   // lower case; empty without a default property
    };
    const Members &membersOf(const QMetaObject *meta);
    static int fitness(const Method &method, const QList<ScriptValue> &args);

    std::unordered_map<const QMetaObject *, std::unique_ptr<Members>> m_classes;
};
