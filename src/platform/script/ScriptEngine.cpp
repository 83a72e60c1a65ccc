/*
 * Wraps a shared State (registry, interpreter, hooks, compiled program) behind the host API, and
 * most methods forward to it. compile() parses with the dialect's parser, resolves names against
 * the registry and loads the program into the interpreter, keeping it only when loading succeeds.
 * Loads and runs go through run(), which holds its own reference to State and makes the host's
 * guard for the outermost run, so an engine destroyed mid-run leaves State alive until the run
 * unwinds. The weak pointer from m_self tells compile() whether the engine still exists
 * afterwards.
 */
#include "ScriptEngine.h"

#include "BasicParser.h"
#include "PascalParser.h"
#include "ScriptCompileError.h"
#include "ScriptDialectChooser.h"
#include "ScriptExceptionObject.h"
#include "ScriptInterpreter.h"
#include "ScriptMessages.h"
#include "ScriptResolver.h"
#include "ScriptStandardLibrary.h"

// Everything a run uses, shared with the runs under way so that it outlives an engine destroyed during one.
struct ScriptEngine::State {
    ScriptFormatting::Settings format;
    ScriptRegistry registry;
    ScriptObjectBinding binding;
    std::shared_ptr<ScriptMemory> memory = std::make_shared<ScriptMemory>();
    // Declared after the members it is built from, so they are initialized before it.
    ScriptInterpreter interpreter{registry, binding, format, memory};
    // Set only after a successful load; isCompiled, hasRoutine and requireCompiled test it.
    std::unique_ptr<ScriptProgram> program;
    MessageHook messageHook;
    QStringList messages;
    MessageHook outputHook;
    QString output;
    RunGuard runGuard;
};

ScriptEngine::ScriptEngine(ScriptDialect dialect)
    : m_dialect(dialect), d(std::make_shared<State>()), m_self(std::make_shared<ScriptEngine *>(this))
{
    // The hooks are read when a text arrives, not when installed, so setMessageHook and
    // setOutputHook take effect at any time; without a hook the text accumulates in messages or
    // output.
    State *state = d.get();
    ScriptStandardLibrary::install(
        state->registry, state->format,
        [state](const QString &text) {
            if (state->messageHook)
                state->messageHook(text);
            else
                state->messages.append(text);
        },
        [state](const QString &text) {
            if (state->outputHook)
                state->outputHook(text);
            else
                state->output.append(text);
        });
    // Each exception class name shares ScriptExceptionObject's meta-object, registered without
    // ancestors under its own name, so scripts can raise and catch EConvertError and the rest by
    // name.
    for (const char *name : {"Exception", "EAbort", "EConvertError", "EDivByZero", "EZeroDivide", "ERangeError",
                             "EInvalidOperation", "EInvalidArgument", "EDatabaseError", "EStackOverflow", "EOutOfMemory"})
        state->registry.addClass(&ScriptExceptionObject::staticMetaObject, false, QLatin1String(name));
}

ScriptEngine::~ScriptEngine()
{
    // Only asks the run to stop; the run's own reference to State keeps the interpreter alive
    // until it unwinds.
    if (d->interpreter.isRunning())
        d->interpreter.stopAtNextStatement();
}

template <typename Run>
ScriptValue ScriptEngine::run(Run body)
{
    const std::shared_ptr<State> keep = d;
    // Only the outermost run makes a guard; nested runs, from host code calling back into the
    // script, get nullptr. The guard is released when run returns.
    const std::shared_ptr<void> guard = keep->runGuard && !keep->interpreter.isRunning() ? keep->runGuard() : nullptr;
    return body(*keep);
}

void ScriptEngine::requireIdle() const
{
    if (d->interpreter.isRunning())
        throw ScriptRuntimeError(ScriptMessages::tr("The script cannot be changed while it runs"));
}

void ScriptEngine::setDialect(ScriptDialect dialect)
{
    m_dialect = dialect;
    setSource(m_source);
}

void ScriptEngine::setSource(const QString &source)
{
    requireIdle();
    // Unloads before dropping the program, since the interpreter was loaded with a pointer into
    // it.
    d->interpreter.unload();
    d->program.reset();
    m_source = source;
}

void ScriptEngine::compile()
{
    // Discards any earlier program and refuses to compile while a run is under way.
    setSource(m_source);
    std::unique_ptr<ScriptParser> parser;
    if (m_dialect == ScriptDialect::Pascal)
        parser = std::make_unique<PascalParser>(m_source);
    else
        parser = std::make_unique<BasicParser>(m_source);
    std::unique_ptr<ScriptProgram> program = parser->parse();
    ScriptResolver(*program, d->registry, m_dialect).resolve();
    const std::weak_ptr<ScriptEngine *> alive = m_self;
    run([&](State &state) {
        try {
            // Loading goes through run() so State stays alive and the host's guard is made; a
            // runtime error here becomes a compile error at column 1, while a stop is rethrown as
            // is.
            state.interpreter.load(program.get());
        } catch (const ScriptRuntimeError &error) {
            state.interpreter.unload();
            if (error.className() == QLatin1String("EScriptStopped"))
                throw;
            throw ScriptCompileError(error.message(), error.line(), 1);
        }
        return ScriptValue();
    });
    // If the engine was destroyed while loading, d belongs to a dead object and must not be
    // touched; the program is then freed on return.
    if (alive.expired())
        return;
    d->program = std::move(program);
}

// E.g. a text scored as Basic that fails there but compiles as Pascal ends with dialect() Pascal;
// when both fail, the likely dialect is restored, the compiled state cleared and the first error
// rethrown. Errors other than ScriptCompileError are not retried.
void ScriptEngine::compileAnyDialect()
{
    const ScriptDialect likely = ScriptDialectChooser::likelyDialect(m_source);
    const ScriptDialect other = likely == ScriptDialect::Pascal ? ScriptDialect::Basic : ScriptDialect::Pascal;
    m_dialect = likely;
    try {
        compile();
        return;
    } catch (const ScriptCompileError &error) {
        m_dialect = other;
        try {
            compile();
            return;
        } catch (const ScriptCompileError &) {
            m_dialect = likely;
            setSource(m_source);
            throw error;
        }
    }
}

bool ScriptEngine::isCompiled() const
{
    return d->program != nullptr;
}

void ScriptEngine::clear()
{
    setSource(QString());
    // Runs after setSource, which has already unloaded the program and refuses while a run is
    // under way.
    d->interpreter.deleteOwnedObjects();
}

void ScriptEngine::registerClass(const QMetaObject *meta, bool withAncestors)
{
    d->registry.addClass(meta, withAncestors);
}

void ScriptEngine::addConstant(const QString &name, const ScriptValue &value)
{
    d->registry.addConstant(name, value);
}

void ScriptEngine::addObject(const QString &name, QObject *object)
{
    d->registry.addObject(name, object);
}

void ScriptEngine::addComponent(QObject *component)
{
    d->registry.addObject(component->objectName(), component);
}

void ScriptEngine::defineFunction(const QString &name, int argCount, bool lastOptional, ScriptValue::Type resultKind,
                                  const ScriptHostFunction::Body &body)
{
    // With lastOptional the minimum drops by one: argCount 3 gives 2 to 3 arguments, while
    // argCount 0 stays 0 to 0.
    d->registry.addFunction({name, lastOptional && argCount > 0 ? argCount - 1 : argCount, argCount, resultKind, 0, body});
}

void ScriptEngine::defineFunction(const ScriptHostFunction &function)
{
    d->registry.addFunction(function);
}

void ScriptEngine::registerEventAdapter(const QString &eventName, const ScriptRegistry::EventAdapter &adapter)
{
    d->registry.addEventAdapter(eventName, adapter);
}

void ScriptEngine::setMemberResolver(const ScriptRegistry::MemberResolver &resolver)
{
    d->registry.setMemberResolver(resolver);
}

void ScriptEngine::setMessageHook(const MessageHook &hook)
{
    d->messageHook = hook;
}

QStringList ScriptEngine::messages() const
{
    return d->messages;
}

void ScriptEngine::setOutputHook(const MessageHook &hook)
{
    d->outputHook = hook;
}

QString ScriptEngine::output() const
{
    return d->output;
}

void ScriptEngine::setFormatSettings(const ScriptFormatting::Settings &settings)
{
    d->format = settings;
}

bool ScriptEngine::hasRoutine(const QString &name) const
{
    // Names match case-insensitively through lowercased keys; false when nothing is compiled.
    return d->program && d->program->routineIndex.contains(name.toLower());
}

void ScriptEngine::requireCompiled() const
{
    if (!d->program)
        throw ScriptRuntimeError(ScriptMessages::tr("The script is not compiled"));
}

ScriptValue ScriptEngine::runMain()
{
    requireCompiled();
    return run([](State &state) { return state.interpreter.runMain(); });
}

ScriptValue ScriptEngine::call(const QString &routine, const QList<ScriptValue> &args)
{
    // The copy takes the var-parameter write-backs, leaving the caller's list unchanged.
    QList<ScriptValue> copy = args;
    return callWithVarArgs(routine, copy);
}

ScriptValue ScriptEngine::callWithVarArgs(const QString &routine, QList<ScriptValue> &args)
{
    requireCompiled();
    // Lowercased as in hasRoutine; -1 marks an unknown name.
    const int index = d->program->routineIndex.value(routine.toLower(), -1);
    if (index < 0)
        throw ScriptRuntimeError(ScriptMessages::tr("Unknown routine '%1'").arg(routine));
    return run([&](State &state) { return state.interpreter.call(index, args); });
}

void ScriptEngine::setInstructionLimit(qint64 steps)
{
    d->interpreter.setInstructionLimit(steps);
}

qint64 ScriptEngine::instructionLimit() const
{
    return d->interpreter.instructionLimit();
}

void ScriptEngine::setTimeLimit(qint64 msecs)
{
    d->interpreter.setTimeLimit(msecs);
}

qint64 ScriptEngine::timeLimit() const
{
    return d->interpreter.timeLimit();
}

void ScriptEngine::setProgressHook(const ProgressHook &hook)
{
    d->interpreter.setProgressHook(hook);
}

void ScriptEngine::setRunGuard(const RunGuard &guard)
{
    d->runGuard = guard;
}

void ScriptEngine::requestStop()
{
    d->interpreter.requestStop();
}

bool ScriptEngine::checkpoint()
{
    return d->interpreter.checkpoint();
}

bool ScriptEngine::isRunning() const
{
    return d->interpreter.isRunning();
}
