#include "ScriptErrObject.h"

#include "ScriptMessages.h"
#include "ScriptRuntimeError.h"

void ScriptErrObject::Clear()
{
    m_number = 0;
    m_description.clear();
    m_source.clear();
}

// Without a source, Err.Source names the routine where the error happens.
void ScriptErrObject::Raise(int number, const QString &source, const QString &description)
{
    ScriptRuntimeError error(description.isEmpty() ? ScriptMessages::tr("Error %1").arg(number) : description);
    error.setNumber(number);
    error.setSource(source);
    throw error;
}
