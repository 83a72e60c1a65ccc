#pragma once

#include <QString>

// A component with its name, the name by which windows and scripts find it.
template <typename T>
T *named(T *object, const QString &name)
{
    object->setObjectName(name);
    return object;
}

template <typename T>
T *named(T *object, const char *name)
{
    return named(object, QString::fromLatin1(name));
}
