/*
 * Keeps the tag in a property named TagObject. It is stored as a raw pointer when the class
 * declares that property, and as a guarded QPointer otherwise; get reads it back the same way.
 */
#include "TagObject.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace {
constexpr const char *Property = "TagObject";

// Windows declare the property themselves.
bool declared(const QObject *component)
{
    return component->metaObject()->indexOfProperty(Property) >= 0;
}
}

void TagObject::set(QObject *component, QObject *object)
{
    if (declared(component))
        component->setProperty(Property, QVariant::fromValue(object));
    else
        component->setProperty(Property, QVariant::fromValue(QPointer<QObject>(object)));
}

QObject *TagObject::get(const QObject *component)
{
    if (declared(component))
        return component->property(Property).value<QObject *>();
    return component->property(Property).value<QPointer<QObject>>().data();
}
