#include "TagObject.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace {
constexpr const char *Property = "TagObject";
}

void TagObject::set(QObject *component, QObject *object)
{
    component->setProperty(Property, QVariant::fromValue(QPointer<QObject>(object)));
}

QObject *TagObject::get(const QObject *component)
{
    return component->property(Property).value<QPointer<QObject>>().data();
}
