#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;
struct QMetaObject;

// Window classes created by class name (list, report, settings and other windows); scripts learn the
// list window classes from here too.
class TFormRegistry {
public:
    // Creates a window of the class with the given owner (nullptr: no owner).
    using Factory = std::function<QWidget *(QWidget *owner)>;

    static void RegisterClass(const QString &className, Factory factory, const QMetaObject *meta = nullptr);
    static bool IsRegistered(const QString &className);
    // Throws std::invalid_argument when no class of that name is registered.
    static QWidget *Create(const QString &className, QWidget *owner);
    // The meta-objects of the classes registered with one, in registration order.
    static QList<const QMetaObject *> RegisteredClasses();

    template <typename T>
    static void RegisterClass()
    {
        RegisterClass(QString::fromLatin1(T::staticMetaObject.className()),
                      [](QWidget *owner) -> QWidget * { return new T(owner); }, &T::staticMetaObject);
    }
};
