#pragma once

#include "ScriptDialect.h"
#include "ScriptHostFunction.h"
#include "ScriptRegistry.h"

#include <QStringList>

#include <memory>

class ScriptInterpreter;
class ScriptObjectBinding;
struct ScriptProgram;

// A script engine with a Pascal and a Basic dialect over one runtime.
//
// The host registers what scripts may reach (classes, constants, objects, functions, event adapters),
// sets the source and compiles it; compile() raises ScriptCompileError with line and column. It then runs
// the main block or a routine by name. Errors while running raise ScriptRuntimeError with the message,
// line and routine; exceptions thrown by host functions and Qt methods become script exceptions that
// try/except can catch. Scripts reach nothing but what is registered: no files, processes or network.
// Objects are seen through their meta-objects (see ScriptObjectBinding). Used on one thread, except
// requestStop().
class ScriptEngine {
public:
    using MessageHook = std::function<void(const QString &text)>;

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
    bool isCompiled() const { return m_program != nullptr; }
    // Drops the source, the compiled script and the objects the script created; keeps registrations.
    void clear();

    // Makes a class known by its class name: as a variable type, for "is" tests and for Create when it
    // has Q_INVOKABLE constructors. With ancestors, its base classes become known too. Objects always
    // show all members of their meta-object.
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
    void setMessageHook(const MessageHook &hook) { m_messageHook = hook; }
    QStringList messages() const { return m_messages; }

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
    // Thread-safe: the running script stops with ScriptStoppedError ("Script detenido").
    void requestStop();

private:
    void requireCompiled() const;

    ScriptDialect m_dialect;
    QString m_source;
    ScriptRegistry m_registry;
    std::unique_ptr<ScriptObjectBinding> m_binding;
    std::unique_ptr<ScriptInterpreter> m_interpreter;
    std::unique_ptr<ScriptProgram> m_program;
    MessageHook m_messageHook;
    QStringList m_messages;
};
