/*
 * Holds a lookup item's row key and shown value, owned by parent.
 */
#include "TComboBoxObjectStrings.h"

TComboBoxObjectStrings::TComboBoxObjectStrings(const QString &sKey, const QString &sValue, QObject *parent)
    : QObject(parent), Key(sKey), Value(sValue)
{
}
