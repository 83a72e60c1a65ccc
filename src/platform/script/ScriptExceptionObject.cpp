/*
 * Holds the message and class name of a script exception object, given at creation.
 */
#include "ScriptExceptionObject.h"

// The class name defaults to "Exception". execRaise and the handlers read both values back through
// message() and className().
ScriptExceptionObject::ScriptExceptionObject(const QString &message, const QString &className)
    : m_message(message), m_className(className)
{
}
