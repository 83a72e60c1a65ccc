/*
 * Keeps a process-wide map from class name to factory, plus the distinct meta-objects in
 * first-registration order; creating an unknown name throws.
 */
#include "TFormRegistry.h"

#include <QHash>

#include <stdexcept>

namespace {
struct Registered {
    QHash<QString, TFormRegistry::Factory> factories;
    QList<const QMetaObject *> metaObjects;
};

Registered &registered()
{
    // A function-local static, so registrations made during static initialization find the table
    // already built.
    static Registered classes;
    return classes;
}
}

void TFormRegistry::RegisterClass(const QString &className, Factory factory, const QMetaObject *meta)
{
    // Registering a name again replaces its factory, while the meta-object list keeps one entry
    // per meta-object.
    registered().factories.insert(className, std::move(factory));
    if (meta && !registered().metaObjects.contains(meta))
        registered().metaObjects.append(meta);
}

bool TFormRegistry::IsRegistered(const QString &className)
{
    return registered().factories.contains(className);
}

QWidget *TFormRegistry::Create(const QString &className, QWidget *owner)
{
    const auto found = registered().factories.constFind(className);
    if (found == registered().factories.constEnd())
        throw std::invalid_argument(QStringLiteral("Clase %1 no encontrada").arg(className).toStdString());
    return (*found)(owner);
}

QList<const QMetaObject *> TFormRegistry::RegisteredClasses()
{
    return registered().metaObjects;
}
