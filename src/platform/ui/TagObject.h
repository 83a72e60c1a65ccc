#pragma once

class QObject;

// An object that a component carries for its handlers (Delphi's TagObject), on any QObject. The pointer
// is guarded: it reads as nullptr once the object is gone.
class TagObject {
public:
    static void set(QObject *component, QObject *object);
    static QObject *get(const QObject *component);

    template <typename T> static T *get(const QObject *component) { return qobject_cast<T *>(get(component)); }
};
