#pragma once

#include "ScriptDialect.h"
#include "ScriptFormatting.h"
#include "ScriptHostFunction.h"
#include "ScriptRegistry.h"

#include <QStringList>

#include <memory>

// A script engine with a Pascal and a Basic dialect over one runtime.
//
// The host registers what scripts may reach (classes, constants, objects, functions, event adapters),
// sets the source and compiles it; compile() raises ScriptCompileError with line and column. It then runs
// the main block or a routine by name. Errors while running raise ScriptRuntimeError with the message,
// line and routine; exceptions thrown by host functions and Qt methods become script exceptions that
// try/except can catch. Scripts reach nothing but what is registered: no files, processes or network.
// Objects are seen through their meta-objects (see ScriptObjectBinding).
//
// Scripts are data: any text must leave the host running. Nesting too deep for the native stack is a
// compile error, recursion deeper than the thread's stack allows a script error, and every run (the
// outermost runMain or call, with everything it calls) has a budget: an instruction limit, a time limit
// and a stop request, each ending the run with ScriptStoppedError ("Script detenido"), which scripts
// cannot catch; so does memory beyond what the engine's values may hold in all (ScriptMemory). The engine may even be destroyed by the host while it runs (from an event handled during
// the run): the run then stops the same way.
//
// Used on one thread, except requestStop().
class ScriptEngine {
public:
    using MessageHook = std::function<void(const QString &text)>;
    // Made when an outermost run begins and released when it ends: the host's guards for the run.
    using RunGuard = std::function<std::shared_ptr<void>()>;
    using ProgressHook = std::function<void(qint64 elapsedMsecs)>;

    explicit ScriptEngine(ScriptDialect dialect = ScriptDialect::Pascal);
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    void setDialect(ScriptDialect dialect);
    ScriptDialect dialect() const { return m_dialect; }
    // Replaces the source; the script must be compiled again.
    void setSource(const QString &source);
    QString source() const { return m_source; }
    void compile();
    // Compiles in the dialect the text is written in (ScriptDialectChooser); dialect() then tells which.
    void compileAnyDialect();
    bool isCompiled() const;
    // Drops the source, the compiled script and the objects the script created; keeps registrations.
    void clear();

    // Makes a class known by its class name: as a variable type, for "is" tests and for Create when it
    // has Q_INVOKABLE constructors. With ancestors, its base classes become known too. Objects show the
    // members their classes declare for scripts (ScriptObjectBinding).
    void registerClass(const QMetaObject *meta, bool withAncestors = true);
    void addConstant(const QString &name, const ScriptValue &value);
    void addObject(const QString &name, QObject *object);
    // Adds the object under its objectName.
    void addComponent(QObject *component);
    // A host function taking argCount arguments, the last of them optional when lastOptional; its result
    // is converted to resultKind (Empty: as returned). A missing optional argument reads as Empty.
    void defineFunction(const QString &name, int argCount, bool lastOptional, ScriptValue::Type resultKind,
                        const ScriptHostFunction::Body &body);
    void defineFunction(const ScriptHostFunction &function);
    // The adapter runs when a script assigns one of its routines to the member eventName of an object
    // ("Form.OnCloseQuery := FormCloseQuery" or "@FormCloseQuery"), with the routine's name; with an
    // empty name when it assigns nil. The adapter typically hooks the object and later calls the routine
    // with callWithVarArgs.
    void registerEventAdapter(const QString &eventName, const ScriptRegistry::EventAdapter &adapter);
    // Consulted for members an object does not have.
    void setMemberResolver(const ScriptRegistry::MemberResolver &resolver);
    // ShowMessage and MsgBox call the hook; without one their texts are kept in messages().
    void setMessageHook(const MessageHook &hook);
    QStringList messages() const;
    // Print, WriteLn and Write call the hook with their text (WriteLn and Print add "\n"); without one
    // the text is kept in output().
    void setOutputHook(const MessageHook &hook);
    QString output() const;
    // The separators Format and FormatFloat write (the dialect's locale separators); '.' and ',' by default.
    void setFormatSettings(const ScriptFormatting::Settings &settings);

    bool hasRoutine(const QString &name) const;
    // Runs the main block; answers Empty.
    ScriptValue runMain();
    // Runs a routine by name and answers its result (Empty for a procedure).
    ScriptValue call(const QString &routine, const QList<ScriptValue> &args = {});
    // As call; args receives the final values of var parameters.
    ScriptValue callWithVarArgs(const QString &routine, QList<ScriptValue> &args);

    // Steps (statements and loop passes) one run may take; 0 means no limit (the default).
    void setInstructionLimit(qint64 steps);
    qint64 instructionLimit() const;
    // Milliseconds one run may take; 0 means no limit (the default).
    void setTimeLimit(qint64 msecs);
    qint64 timeLimit() const;
    // Called about every 100 ms while a run lasts, between two statements: the host may show that the
    // script still runs and let the user stop it (requestStop).
    void setProgressHook(const ProgressHook &hook);
    void setRunGuard(const RunGuard &guard);
    // Thread-safe: the running script stops with ScriptStoppedError ("Script detenido").
    void requestStop();
    // For host code working long for the running script (an SQL statement, from the running thread):
    // true when the run must stop; the run then stops as soon as the host code returns.
    bool checkpoint();
    bool isRunning() const;
    // Expires when the engine is destroyed: for hosts that keep a pointer to the engine beyond it.
    std::weak_ptr<ScriptEngine *> handle() const { return m_self; }

private:
    struct State;
    template <typename Run>
    ScriptValue run(Run body);
    void requireCompiled() const;
    void requireIdle() const;

    ScriptDialect m_dialect;
    QString m_source;
    std::shared_ptr<State> d;
    std::shared_ptr<ScriptEngine *> m_self;
};
