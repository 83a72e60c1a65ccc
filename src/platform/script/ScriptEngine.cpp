#include "ScriptEngine.h"

#include "BasicParser.h"
#include "PascalParser.h"
#include "ScriptCompileError.h"
#include "ScriptExceptionObject.h"
#include "ScriptInterpreter.h"
#include "ScriptResolver.h"
#include "ScriptStandardLibrary.h"

ScriptEngine::ScriptEngine(ScriptDialect dialect)
    : m_dialect(dialect), m_binding(std::make_unique<ScriptObjectBinding>()),
      m_interpreter(std::make_unique<ScriptInterpreter>(m_registry, *m_binding))
{
    ScriptStandardLibrary::install(m_registry, [this](const QString &text) {
        if (m_messageHook)
            m_messageHook(text);
        else
            m_messages.append(text);
    });
    m_registry.addClass(&ScriptExceptionObject::staticMetaObject, false, QStringLiteral("Exception"));
}

ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::setDialect(ScriptDialect dialect)
{
    m_dialect = dialect;
    setSource(m_source);
}

void ScriptEngine::setSource(const QString &source)
{
    m_interpreter->unload();
    m_program.reset();
    m_source = source;
}

void ScriptEngine::compile()
{
    setSource(m_source);
    std::unique_ptr<ScriptParser> parser;
    if (m_dialect == ScriptDialect::Pascal)
        parser = std::make_unique<PascalParser>(m_source);
    else
        parser = std::make_unique<BasicParser>(m_source);
    std::unique_ptr<ScriptProgram> program = parser->parse();
    ScriptResolver(*program, m_registry, m_dialect).resolve();
    try {
        m_interpreter->load(program.get());
    } catch (const ScriptRuntimeError &error) {
        m_interpreter->unload();
        throw ScriptCompileError(error.message(), error.line(), 1);
    }
    m_program = std::move(program);
}

void ScriptEngine::clear()
{
    setSource(QString());
    m_interpreter->deleteOwnedObjects();
}

void ScriptEngine::registerClass(const QMetaObject *meta, bool withAncestors)
{
    m_registry.addClass(meta, withAncestors);
}

void ScriptEngine::addConstant(const QString &name, const ScriptValue &value)
{
    m_registry.addConstant(name, value);
}

void ScriptEngine::addObject(const QString &name, QObject *object)
{
    m_registry.addObject(name, object);
}

void ScriptEngine::addComponent(QObject *component)
{
    m_registry.addObject(component->objectName(), component);
}

void ScriptEngine::defineFunction(const QString &name, int argCount, bool lastOptional, ScriptValue::Type resultKind,
                                  const ScriptHostFunction::Body &body)
{
    m_registry.addFunction({name, lastOptional && argCount > 0 ? argCount - 1 : argCount, argCount, resultKind, 0, body});
}

void ScriptEngine::defineFunction(const ScriptHostFunction &function)
{
    m_registry.addFunction(function);
}

void ScriptEngine::registerEventAdapter(const QString &eventName, const ScriptRegistry::EventAdapter &adapter)
{
    m_registry.addEventAdapter(eventName, adapter);
}

void ScriptEngine::setMemberResolver(const ScriptRegistry::MemberResolver &resolver)
{
    m_registry.setMemberResolver(resolver);
}

bool ScriptEngine::hasRoutine(const QString &name) const
{
    return m_program && m_program->routineIndex.contains(name.toLower());
}

void ScriptEngine::requireCompiled() const
{
    if (!m_program)
        throw ScriptRuntimeError(QStringLiteral("The script is not compiled"));
}

ScriptValue ScriptEngine::runMain()
{
    requireCompiled();
    return m_interpreter->runMain();
}

ScriptValue ScriptEngine::call(const QString &routine, const QList<ScriptValue> &args)
{
    QList<ScriptValue> copy = args;
    return callWithVarArgs(routine, copy);
}

ScriptValue ScriptEngine::callWithVarArgs(const QString &routine, QList<ScriptValue> &args)
{
    requireCompiled();
    const int index = m_program->routineIndex.value(routine.toLower(), -1);
    if (index < 0)
        throw ScriptRuntimeError(QStringLiteral("Unknown routine '%1'").arg(routine));
    return m_interpreter->call(index, args);
}

void ScriptEngine::setInstructionLimit(qint64 steps)
{
    m_interpreter->setInstructionLimit(steps);
}

qint64 ScriptEngine::instructionLimit() const
{
    return m_interpreter->instructionLimit();
}

void ScriptEngine::requestStop()
{
    m_interpreter->requestStop();
}
