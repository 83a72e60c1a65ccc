#pragma once

#include "ScriptFormatting.h"
#include "ScriptMemory.h"
#include "ScriptObjectBinding.h"
#include "ScriptProgram.h"
#include "ScriptRuntimeError.h"

#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <limits>

class ScriptErrObject;
class ScriptRegistry;

// Runs a resolved program: holds its globals, one frame per routine call, the exceptions being handled
// and the objects the script created.
// Every run has a budget: every statement and loop pass counts one step against the instruction limit,
// and the time since the outermost call began is checked against the time limit every few hundred steps,
// or every step while steps are slow, as is a stop request; each ends the run with ScriptStoppedError,
// which scripts cannot catch, as does memory (ScriptMemory) beyond its budget. Calls go no deeper than the running thread's stack allows
// (ScriptStackLimit): deeper raises EStackOverflow.
class ScriptInterpreter {
public:
    using ProgressHook = std::function<void(qint64 elapsedMsecs)>;

    ScriptInterpreter(ScriptRegistry &registry, ScriptObjectBinding &binding, const ScriptFormatting::Settings &format,
                      std::shared_ptr<ScriptMemory> memory);
    ~ScriptInterpreter();

    // Makes program current with fresh globals and runs the initial values of its globals.
    void load(const ScriptProgram *program);
    void unload();
    ScriptValue runMain();
    // Runs a routine of the program; args receives the final values of var parameters.
    ScriptValue call(int routine, QList<ScriptValue> &args);

    void setInstructionLimit(qint64 limit) { m_limit = limit > 0 ? limit : std::numeric_limits<qint64>::max(); }
    qint64 instructionLimit() const { return m_limit == std::numeric_limits<qint64>::max() ? 0 : m_limit; }
    void setTimeLimit(qint64 msecs) { m_timeLimit = std::max<qint64>(msecs, 0); }
    qint64 timeLimit() const { return m_timeLimit; }
    // Called about every 100 ms while a run lasts, between two statements.
    void setProgressHook(const ProgressHook &hook) { m_progressHook = hook; }
    // Thread-safe: the running script stops at its next check.
    void requestStop() { m_stopRequest.store(true, std::memory_order_relaxed); }
    // From the running thread (a host call): the running script stops at its next statement.
    void stopAtNextStatement()
    {
        requestStop();
        m_nextCheck = m_steps;
    }
    // For host code working long for the running script (an SQL statement): true when the run must stop
    // (stop request or budget spent); the run then stops as soon as the host code returns.
    bool checkpoint();
    bool isRunning() const { return m_depth > 0 || m_loading; }
    void deleteOwnedObjects();

private:
    enum class Flow { Normal, Break, Continue, Exit, Resume };
    struct Activation {
        ScriptValue *frame = nullptr;
        Activation *outer = nullptr;         // the activation of the routine this one is declared in
        const ScriptRoutine *routine = nullptr;
        quint8 errorMode = 0;                // Basic On Error: 0 off, 1 Resume Next, 2 GoTo label
        int errorLabel = -1;                 // GoTo: the label's statement in the routine's body
        int statement = 0;                   // the body's statement running (for Resume Next)
        int resumeAt = -1;                   // after an error went to the label: where Resume Next goes on
    };
    class CallGuard;
    class Frame;
    class ArgList;
    // Storage of frames, in chunks that never move; frames are taken and given back last in, first out.
    class FrameStack {
    public:
        ScriptValue *take(size_t count)
        {
            if (m_chunk < m_chunks.size() && m_chunks[m_chunk].used + count <= m_chunks[m_chunk].capacity) {
                Chunk &chunk = m_chunks[m_chunk];
                ScriptValue *values = reinterpret_cast<ScriptValue *>(chunk.storage.get() + chunk.used);
                chunk.used += count;
                return values;
            }
            return takeFromNextChunk(count);
        }
        void give(size_t count)
        {
            if (count == 0)
                return;
            while (m_chunks[m_chunk].used == 0)
                --m_chunk;
            m_chunks[m_chunk].used -= count;
        }

    private:
        struct Slot {
            alignas(ScriptValue) unsigned char bytes[sizeof(ScriptValue)];
        };
        struct Chunk {
            std::unique_ptr<Slot[]> storage;
            size_t capacity;
            size_t used;
        };
        ScriptValue *takeFromNextChunk(size_t count);

        std::vector<Chunk> m_chunks;
        size_t m_chunk = 0;
    };

    template <typename Body>
    ScriptValue runOutermost(Body body);
    Q_ALWAYS_INLINE ScriptValue enter(const ScriptRoutine &routine, ScriptValue *frame, Activation *outer);
    // Adds the routine and line to the error being thrown.
    [[noreturn]] void rethrowInRoutine(const ScriptRoutine &routine);
    Flow runBodyWithErrorHandler(const ScriptNode *body);
    Activation *outerOf(const ScriptRoutine &callee) const;

    Flow exec(const ScriptNode *n);
    Flow execOther(const ScriptNode *n);
    Flow execBlock(const ScriptNode *n, size_t from = 0);
    Flow execBlockResumingNext(const ScriptNode *n, size_t from);
    Flow execLoop(const ScriptNode *n);
    Flow execFor(const ScriptNode *n);
    Flow execForEach(const ScriptNode *n);
    Flow execCase(const ScriptNode *n);
    Flow execTryExcept(const ScriptNode *n);
    Flow execTryFinally(const ScriptNode *n);
    Flow execWith(const ScriptNode *n);
    Flow execOnError(const ScriptNode *n);
    Flow handle(const ScriptNode *n, const ScriptRuntimeError &error);
    [[noreturn]] void execRaise(const ScriptNode *n);
    // A loop body's flow as the loop sees it: true when the loop must end, with the flow it returns.
    static bool endsLoop(Flow flow, Flow &result);

    ScriptValue eval(const ScriptNode *n);
    ScriptValue evalOther(const ScriptNode *n);
    ScriptValue evalBinary(const ScriptNode *n);
    ScriptValue evalConvert(const ScriptNode *n);
    // The value of n without a copy for constants and variables; other nodes are evaluated into temporary.
    const ScriptValue &operand(const ScriptNode *n, ScriptValue &temporary)
    {
        switch (n->kind) {
        case ScriptNodeKind::Constant: return n->value;
        case ScriptNodeKind::LocalVar: return m_frame[n->slot];
        case ScriptNodeKind::GlobalVar: return m_globals[size_t(n->slot)];
        default: return temporary = eval(n);
        }
    }
    bool evalInSet(const ScriptNode *n);
    ScriptValue evalArray(const ScriptNode *n);
    ScriptValue evalTypedValue(const ScriptNode *literal, const ScriptType &type);
    ScriptValue evalIndex(const ScriptNode *n);
    ScriptValue indexValue(const ScriptValue &container, const QList<ScriptValue> &indexes, const ScriptNode *n);
    ScriptValue evalMember(const ScriptNode *n);
    ScriptValue evalMethodCall(const ScriptNode *n);
    ScriptValue callRoutine(const ScriptNode *n);
    ScriptValue callHost(const ScriptNode *n);
    // A value a host routine or object hands over: a text no longer than scripts' texts, counted in memory.
    const ScriptValue &admitted(const ScriptValue &value);
    ScriptValue newObject(const ScriptNode *n);

    void assign(const ScriptNode *target, ScriptValue value);
    void assignIndex(const ScriptNode *target, const ScriptValue &value);
    void assignMethodCall(const ScriptNode *target, const ScriptValue &value);
    void addAssign(const ScriptNode *n);
    ScriptValue &variable(const ScriptNode *n);
    // Stores value converted to the declared type and integer width.
    static void store(ScriptValue &slot, ScriptValue &&value, ScriptValue::Type type, ScriptIntKind intKind)
    {
        if (value.type() == type || type == ScriptValue::Type::Empty) {
            if (intKind == ScriptIntKind::Int64 || !value.intPtr()) {
                if (value.type() != ScriptValue::Type::Record && value.type() != ScriptValue::Type::Array) {
                    slot = std::move(value);
                    return;
                }
            } else {
                slot = ScriptValue(ScriptType::wrap(*value.intPtr(), intKind));
                return;
            }
        }
        storeConverted(slot, std::move(value), type, intKind);
    }
    static void storeConverted(ScriptValue &slot, ScriptValue &&value, ScriptValue::Type type, ScriptIntKind intKind);
    // The truth of a condition; comparisons of integers without a value in between.
    bool test(const ScriptNode *n);

    QObject *objectOf(const ScriptValue &value, const ScriptNode *n) const;
    const ScriptObjectBinding::Member *memberOf(QObject *object, const ScriptNode *n);
    bool hasMember(QObject *object, const ScriptNode *n);
    // A member of a host object, admitted as a value from the host.
    ScriptValue getMember(QObject *object, const ScriptNode *n, const QList<ScriptValue> *args);
    ScriptValue readMember(QObject *object, const ScriptNode *n, const QList<ScriptValue> *args);
    bool trySetMember(QObject *object, const ScriptNode *n, const ScriptValue &value);
    int fieldOf(const ScriptRecord &record, const ScriptNode *n) const;
    ScriptValue withMember(const ScriptNode *n);
    void setWithMember(const ScriptNode *n, ScriptValue value);
    void freeObject(QObject *object);
    // Objects the script creates are freed with the engine at the latest; there may be kMaxObjects at once.
    void keepOwned(QObject *object);
    bool disown(QObject *object);
    static constexpr size_t kMaxObjects = 200000;

    void step(const ScriptNode *n)
    {
        m_line = n->line;
        if (++m_steps >= m_nextCheck)
            checkBudget();
    }
    void checkStack(const ScriptNode *n) const
    {
        const char probe = 0;
        if (&probe < m_stackLimit)
            stackOverflow(n);
    }
    void checkBudget();
    [[noreturn]] void stackOverflow(const ScriptNode *n) const;
    [[noreturn]] void stop();
    // The process has no memory left for the run.
    [[noreturn]] void stopForMemory();
    [[noreturn]] void fail(const ScriptNode *n, const QString &message) const;
    QString routineName() const;
    void noteError(const ScriptRuntimeError &error);

    ScriptRegistry &m_registry;
    ScriptObjectBinding &m_binding;
    const ScriptFormatting::Settings &m_format;
    std::shared_ptr<ScriptMemory> m_memory;
    const ScriptProgram *m_program = nullptr;
    std::vector<ScriptValue> m_globals;
    ScriptValue *m_frame = nullptr;
    Activation *m_activation = nullptr;
    int m_line = 0;
    int m_depth = 0;
    bool m_loading = false;
    const char *m_stackLimit = nullptr;

    qint64 m_steps = 0;
    qint64 m_nextCheck = 0;
    qint64 m_checkInterval = 1;
    qint64 m_lastCheck = 0;
    qint64 m_limit = std::numeric_limits<qint64>::max();
    qint64 m_timeLimit = 0;
    QElapsedTimer m_clock;
    qint64 m_lastProgress = 0;
    ProgressHook m_progressHook;
    bool m_inProgressHook = false;
    bool m_stopping = false;
    bool m_stopDue = false;
    std::atomic<bool> m_stopRequest{false};

    std::vector<ScriptRuntimeError> m_handling;
    std::vector<QPointer<QObject>> m_owned;
    FrameStack m_frames;
    std::vector<std::unique_ptr<QList<ScriptValue>>> m_argPool;
    size_t m_argDepth = 0;
    std::unique_ptr<ScriptErrObject> m_err;
};
