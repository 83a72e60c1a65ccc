/*
 * Host functions, objects and classes sit in vectors addressed by index, each with a hash from
 * lower-case name to index. Registering a name again overwrites the slot in place, so indices
 * already compiled stay valid. Dialect functions share the function vector but are indexed in a
 * per-dialect hash that lookups consult before the shared one. Constants and event adapters are
 * plain hashes keyed by lower-case name.
 */
#include "ScriptRegistry.h"

#include <QMetaObject>

void ScriptRegistry::addFunction(const ScriptHostFunction &function)
{
    const QString key = function.name.toLower();
    const int index = functionIndex(key);
    if (index >= 0) {
        m_functions[size_t(index)] = function;
        return;
    }
    m_functionIndex.insert(key, int(m_functions.size()));
    m_functions.push_back(function);
}

void ScriptRegistry::addFunction(const char *name, int minArgs, int maxArgs, const ScriptHostFunction::Body &body, quint32 byRefArgs)
{
    addFunction({QString::fromLatin1(name), minArgs, maxArgs, ScriptValue::Type::Empty, byRefArgs, body});
}

void ScriptRegistry::addAlias(const char *name, const char *existing)
{
    // existing must already be added. The alias is a separate copy in its own slot, so replacing
    // existing later leaves the alias unchanged.
    ScriptHostFunction function = this->function(functionIndex(QString::fromLatin1(existing).toLower()));
    function.name = QString::fromLatin1(name);
    addFunction(function);
}

void ScriptRegistry::addFunction(ScriptDialect dialect, const ScriptHostFunction &function)
{
    QHash<QString, int> &index = m_dialectFunctionIndex[int(dialect)];
    const QString key = function.name.toLower();
    if (const auto it = index.constFind(key); it != index.constEnd()) {
        m_functions[size_t(it.value())] = function;
        return;
    }
    // The new slot is indexed only for this dialect, so the dialect-less functionIndex(key) never
    // finds it.
    index.insert(key, int(m_functions.size()));
    m_functions.push_back(function);
}

int ScriptRegistry::functionIndex(const QString &key, ScriptDialect dialect) const
{
    // The dialect's value picks one of the two per-dialect hashes. A miss falls back to the
    // functions shared by all dialects.
    const QHash<QString, int> &index = m_dialectFunctionIndex[int(dialect)];
    if (const auto it = index.constFind(key); it != index.constEnd())
        return it.value();
    return functionIndex(key);
}

const ScriptValue *ScriptRegistry::constant(const QString &key) const
{
    // Unlike the add methods, lookups do not lower the key, so callers must pass it already
    // lower-case.
    const auto it = m_constants.constFind(key);
    return it == m_constants.constEnd() ? nullptr : &it.value();
}

void ScriptRegistry::addObject(const QString &name, QObject *object)
{
    const QString key = name.toLower();
    const int index = objectIndex(key);
    if (index >= 0) {
        m_objects[size_t(index)] = object;
        return;
    }
    m_objectIndex.insert(key, int(m_objects.size()));
    // The entry is held through QPointer, so object(index) returns null once the QObject is
    // destroyed.
    m_objects.emplace_back(object);
}

void ScriptRegistry::addClass(const QMetaObject *meta, bool withAncestors, const QString &name)
{
    const QString className = name.isEmpty() ? QString::fromLatin1(meta->className()) : name;
    const QString key = className.toLower();
    const int index = classIndex(key);
    if (index >= 0) {
        m_classes[size_t(index)] = meta;
        m_classNames[size_t(index)] = className;
    } else {
        m_classIndex.insert(key, int(m_classes.size()));
        m_classes.push_back(meta);
        m_classNames.push_back(className);
    }
    // Ancestors are registered under their own class names, and a base class already known is
    // overwritten in place with the same entry.
    if (withAncestors && meta->superClass())
        addClass(meta->superClass(), true);
}

const ScriptRegistry::EventAdapter *ScriptRegistry::eventAdapter(const QString &key) const
{
    // As with constants, the key must already be lower-case.
    const auto it = m_eventAdapters.constFind(key);
    return it == m_eventAdapters.constEnd() ? nullptr : &it.value();
}
