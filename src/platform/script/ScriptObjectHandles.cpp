/*
 * Gives each QObject a positive number and maps the number back, keeping two tables in one
 * process-wide Handles instance under a mutex. The numbers table maps an address to its number,
 * and the objects table maps a number to an Entry whose QPointer turns null when the object is
 * destroyed. Numbers count up from 1, leaving 0 for nil.
 */
#include "ScriptObjectHandles.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <mutex>

namespace {

struct Entry {
    QPointer<QObject> object;
    const QObject *address;
};

struct Handles {
    std::mutex mutex;
    QHash<const QObject *, qint64> numbers;
    QHash<qint64, Entry> objects;
    qint64 last = 0;

    // Forgets the objects that are gone once the table has doubled since the last sweep.
    void sweep()
    {
        // The threshold is static: with 100 live entries left after a sweep, the next sweep waits
        // until the table holds 200, and the threshold never drops below 64.
        static qsizetype sweptAt = 64;
        if (objects.size() < sweptAt)
            return;
        for (auto it = objects.begin(); it != objects.end();) {
            if (it.value().object.isNull()) {
                if (numbers.value(it.value().address) == it.key())
                    numbers.remove(it.value().address);
                it = objects.erase(it);
            } else {
                ++it;
            }
        }
        sweptAt = std::max<qsizetype>(64, objects.size() * 2);
    }
};

Handles &handles()
{
    static Handles instance;
    return instance;
}

} // namespace

qint64 ScriptObjectHandles::handleOf(QObject *object)
{
    if (!object)
        return 0;
    Handles &h = handles();
    std::lock_guard lock(h.mutex);
    if (const auto it = h.numbers.constFind(object); it != h.numbers.constEnd()) {
        // The address may have been reused by another object since.
        if (h.objects.value(it.value()).object.data() == object)
            return it.value();
        h.objects.remove(it.value());
    }
    h.sweep();
    const qint64 number = ++h.last;
    h.numbers.insert(object, number);
    h.objects.insert(number, Entry{object, object});
    return number;
}

QObject *ScriptObjectHandles::objectOf(qint64 handle, bool *found)
{
    Handles &h = handles();
    std::lock_guard lock(h.mutex);
    const auto it = h.objects.constFind(handle);
    if (found)
        *found = handle == 0 || it != h.objects.constEnd();
    return it == h.objects.constEnd() ? nullptr : it.value().object.data();
}
