/*
 * Both entry points set the owner bits only, clearing those of group and others. A missing path
 * returns before any attempt, and a failure only warns, so callers never see an error.
 */
#include "OwnerOnlyAccess.h"

#include <QFile>
#include <QFileInfo>

namespace {
void restrict(const QString &path, QFileDevice::Permissions permissions)
{
    if (!QFileInfo::exists(path))
        return;
    if (!QFile::setPermissions(path, permissions))
        qWarning("No se pueden limitar los permisos de %s a su propietario", qPrintable(path));
}
}

void OwnerOnlyAccess::restrictFile(const QString &path)
{
    restrict(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void OwnerOnlyAccess::restrictFolder(const QString &path)
{
    restrict(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
