#pragma once

#include "ScriptDialect.h"
#include "ScriptHostFunction.h"

#include <QHash>
#include <QPointer>

#include <vector>

struct QMetaObject;

// Everything the host makes known to scripts: functions, constants, objects under names, classes and
// event adapters. Names are case-insensitive; registering a name again replaces the earlier entry and keeps
// its index, so compiled scripts see the new one.
class ScriptRegistry {
public:
    // Called when a script assigns a routine to an event member of an object ("Form.OnCloseQuery :=
    // FormCloseQuery"); routine is empty when the script assigns nil.
    using EventAdapter = std::function<void(QObject *object, const QString &routine)>;
    // Called for a member an object does not have; answers true and sets result when it knows the member.
    using MemberResolver = std::function<bool(QObject *object, const QString &member, ScriptValue &result)>;

    void addFunction(const ScriptHostFunction &function);
    // A function taking minArgs to maxArgs arguments (maxArgs -1: any number), its result as returned.
    void addFunction(const char *name, int minArgs, int maxArgs, const ScriptHostFunction::Body &body, quint32 byRefArgs = 0);
    // Another name for a function already added.
    void addAlias(const char *name, const char *existing);
    // A function seen only by scripts of one dialect; it hides a function of the same name for them.
    void addFunction(ScriptDialect dialect, const ScriptHostFunction &function);
    int functionIndex(const QString &key) const { return m_functionIndex.value(key, -1); }
    int functionIndex(const QString &key, ScriptDialect dialect) const;
    const ScriptHostFunction &function(int index) const { return m_functions[size_t(index)]; }

    void addConstant(const QString &name, const ScriptValue &value) { m_constants.insert(name.toLower(), value); }
    const ScriptValue *constant(const QString &key) const;

    void addObject(const QString &name, QObject *object);
    int objectIndex(const QString &key) const { return m_objectIndex.value(key, -1); }
    QObject *object(int index) const { return m_objects[size_t(index)].data(); }

    // Makes the class known under its class name (or under name when given); with ancestors, its base
    // classes too. Known classes name variable types, construct objects and answer "is" tests.
    void addClass(const QMetaObject *meta, bool withAncestors, const QString &name = QString());
    int classIndex(const QString &key) const { return m_classIndex.value(key, -1); }
    const QMetaObject *classAt(int index) const { return m_classes[size_t(index)]; }
    // The name the class is known by.
    QString classNameAt(int index) const { return m_classNames[size_t(index)]; }

    void addEventAdapter(const QString &eventName, const EventAdapter &adapter) { m_eventAdapters.insert(eventName.toLower(), adapter); }
    const EventAdapter *eventAdapter(const QString &key) const;

    void setMemberResolver(const MemberResolver &resolver) { m_memberResolver = resolver; }
    const MemberResolver &memberResolver() const { return m_memberResolver; }

private:
    std::vector<ScriptHostFunction> m_functions;
    QHash<QString, int> m_functionIndex;
    QHash<QString, int> m_dialectFunctionIndex[2];
    QHash<QString, ScriptValue> m_constants;
    std::vector<QPointer<QObject>> m_objects;
    QHash<QString, int> m_objectIndex;
    std::vector<const QMetaObject *> m_classes;
    std::vector<QString> m_classNames;
    QHash<QString, int> m_classIndex;
    QHash<QString, EventAdapter> m_eventAdapters;
    MemberResolver m_memberResolver;
};
