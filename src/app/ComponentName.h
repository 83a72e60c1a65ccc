#pragma once

#include <QString>

// A component with its name, the name by which windows and scripts find it.
template <typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
