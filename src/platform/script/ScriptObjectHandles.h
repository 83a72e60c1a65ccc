#pragma once

#include <QtGlobal>

class QObject;

// Small numbers that stand for objects when a script converts an object to an integer ("var h: Integer;
// h := qGetActiveForm"), so that the number can be passed back where an object is expected without the
// object's address ever reaching the script. A number stays with its object for the life of the process;
// a number whose object is gone stands for nil. Thread-safe.
class ScriptObjectHandles {
public:
    // 0 for nil.
    static qint64 handleOf(QObject *object);
    // Null for 0 and for the number of an object that is gone; false in found when the number was never given.
    static QObject *objectOf(qint64 handle, bool *found = nullptr);
};
