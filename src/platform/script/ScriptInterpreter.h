#pragma once

#include "ScriptObjectBinding.h"
#include "ScriptProgram.h"
#include "ScriptRuntimeError.h"

#include <atomic>
#include <limits>

class ScriptRegistry;

// Runs a resolved program: holds its globals, one frame per routine call, the exceptions being handled
// and the objects the script created. Every statement and loop pass counts one step against the
// instruction limit and checks the stop request; either raises ScriptStoppedError.
class ScriptInterpreter {
public:
    ScriptInterpreter(ScriptRegistry &registry, ScriptObjectBinding &binding);
    ~ScriptInterpreter();

    // Makes program current with fresh globals and runs the initial values of its globals.
    void load(const ScriptProgram *program);
    void unload();
    ScriptValue runMain();
    // Runs a routine of the program; args receives the final values of var parameters.
    ScriptValue call(int routine, QList<ScriptValue> &args);

    void setInstructionLimit(qint64 limit) { m_limit = limit > 0 ? limit : std::numeric_limits<qint64>::max(); }
    qint64 instructionLimit() const { return m_limit == std::numeric_limits<qint64>::max() ? 0 : m_limit; }
    // Thread-safe: the running script stops at its next step.
    void requestStop() { m_stopRequest.store(true, std::memory_order_relaxed); }
    void deleteOwnedObjects();

private:
    enum class Flow { Normal, Break, Continue, Exit };
    class CallGuard;
    class Frame;

    template <typename Body>
    ScriptValue runOutermost(Body body);
    ScriptValue enter(const ScriptRoutine &routine, ScriptValue *frame);

    Flow exec(const ScriptNode *n);
    Flow execLoop(const ScriptNode *n);
    Flow execFor(const ScriptNode *n);
    Flow execCase(const ScriptNode *n);
    Flow execTryExcept(const ScriptNode *n);
    Flow execTryFinally(const ScriptNode *n);
    Flow handle(const ScriptNode *n, const ScriptRuntimeError &error);
    [[noreturn]] void execRaise(const ScriptNode *n);

    ScriptValue eval(const ScriptNode *n);
    ScriptValue evalBinary(const ScriptNode *n);
    // The value of n without a copy for constants and variables; other nodes are evaluated into temporary.
    const ScriptValue &operand(const ScriptNode *n, ScriptValue &temporary);
    bool evalInSet(const ScriptNode *n);
    ScriptValue evalArray(const ScriptNode *n);
    ScriptValue evalIndex(const ScriptNode *n);
    QList<ScriptValue> evalArgs(const ScriptNode *n, size_t from);
    ScriptValue callRoutine(const ScriptNode *n);
    ScriptValue callHost(const ScriptNode *n);
    ScriptValue newObject(const ScriptNode *n);

    void assign(const ScriptNode *target, ScriptValue value);
    void assignIndex(const ScriptNode *target, const ScriptValue &value);
    void addAssign(const ScriptNode *n);
    ScriptValue &variable(const ScriptNode *n) { return n->kind == ScriptNodeKind::LocalVar ? m_frame[n->slot] : m_globals[size_t(n->slot)]; }
    static void store(ScriptValue &slot, ScriptValue &&value, ScriptValue::Type type);

    QObject *objectOf(const ScriptValue &value, const ScriptNode *n) const;
    const ScriptObjectBinding::Member *memberOf(QObject *object, const ScriptNode *n);
    bool hasMember(QObject *object, const ScriptNode *n);
    ScriptValue getMember(QObject *object, const ScriptNode *n, const QList<ScriptValue> *args);
    bool trySetMember(QObject *object, const ScriptNode *n, const ScriptValue &value);
    ScriptValue withMember(const ScriptNode *n);
    void setWithMember(const ScriptNode *n, ScriptValue value);
    void freeObject(QObject *object);
    bool disown(QObject *object);

    void step(const ScriptNode *n)
    {
        m_line = n->line;
        if (++m_steps > m_limit || m_stopping || m_stopRequest.load(std::memory_order_relaxed))
            stop();
    }
    [[noreturn]] void stop();
    [[noreturn]] void fail(const ScriptNode *n, const QString &message) const;
    QString routineName() const;

    ScriptRegistry &m_registry;
    ScriptObjectBinding &m_binding;
    const ScriptProgram *m_program = nullptr;
    std::vector<ScriptValue> m_globals;
    ScriptValue *m_frame = nullptr;
    const ScriptRoutine *m_routine = nullptr;
    int m_line = 0;
    int m_depth = 0;
    qint64 m_steps = 0;
    qint64 m_limit = std::numeric_limits<qint64>::max();
    bool m_stopping = false;
    std::atomic<bool> m_stopRequest{false};
    std::vector<ScriptRuntimeError> m_handling;
    std::vector<QPointer<QObject>> m_owned;
};
