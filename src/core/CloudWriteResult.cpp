/*
 * Turns a write result's outcome into the Spanish text the user sees, filling in the stored reason
 * only for NotWritten and Unknown.
 */
#include "CloudWriteResult.h"

QString CloudWriteResult::message() const
{
    switch (outcome) {
    case Written:
        return QString();
    case NotWritten:
        return QStringLiteral("No se ha guardado el registro en la nube: %1. No se ha cambiado nada; puede volver a "
                              "intentarlo o cancelar.")
            .arg(reason);
    case Unknown:
        return QStringLiteral("No se sabe si el registro se ha guardado en la nube: %1. Puede volver a intentarlo sin "
                              "riesgo: un registro ya guardado no se guarda dos veces.")
            .arg(reason);
    case ChangedElsewhere:
        return QStringLiteral("Otro dispositivo ha cambiado este registro después de que usted lo abriera; su cambio no "
                              "se ha guardado.");
    case DeletedElsewhere:
        return QStringLiteral("Otro dispositivo ha eliminado este registro; su cambio no se ha guardado.");
    }
    // Reached only for a value outside the enumeration, which gets the same empty text as Written.
    return QString();
}
