/*
 * Executes a compiled ScriptProgram by walking its node tree. load builds the globals. runMain and
 * call pass through runOutermost, which at depth 0 resets the step budget, clock, stack limit and
 * Err and sweeps script memory afterwards. enter makes an Activation linked to the enclosing
 * routine's activation and runs the body through exec and eval. Frames come from a chunked
 * FrameStack so slot pointers never move, CallGuard restores the caller's state as a call unwinds,
 * and ArgList reuses one pooled list per nesting depth. Script errors travel as
 * ScriptRuntimeError, caught by try/except, On Error and the outermost run; a stop travels as
 * ScriptStoppedError, and only finally-free unwinding lets it through. Objects the script creates
 * stay in m_owned until they are freed or the interpreter is destroyed.
 */
#include "ScriptInterpreter.h"

#include "ScriptArray.h"
#include "ScriptErrObject.h"
#include "ScriptExceptionObject.h"
#include "ScriptMessages.h"
#include "ScriptOperators.h"
#include "ScriptRecord.h"
#include "ScriptRegistry.h"
#include "ScriptStackLimit.h"
#include "ScriptStoppedError.h"

#include <cstring>
#include <memory>

using Kind = ScriptNodeKind;
using Type = ScriptValue::Type;

namespace {

// Steps between two looks at the clock and the stop request: at most kCheckInterval, and one while steps are
// slow, so that a run of long statements (each working on a long text) still sees its time limit and stop
// request within kSlowCheckMsecs or one statement.
constexpr qint64 kCheckInterval = 512;
// kSlowCheckMsecs: when at least this many milliseconds pass between two checks, the interval
// drops back to one step.
constexpr qint64 kSlowCheckMsecs = 10;
// The progress hook is called at most once per kProgressInterval milliseconds of run time.
constexpr qint64 kProgressInterval = 100;

// Basic's error numbers for the errors of the runtime.
int errorNumber(const ScriptRuntimeError &error)
{
    // A number set explicitly, as Err.Raise sets it, wins. Otherwise the class name picks the
    // number, and any other class gives 5.
    if (error.number() != 0)
        return error.number();
    const QString className = error.className();
    if (className == QLatin1String("EDivByZero") || className == QLatin1String("EZeroDivide"))
        return 11;
    if (className == QLatin1String("EConvertError"))
        return 13;
    if (className == QLatin1String("ERangeError"))
        return 9;
    if (className == QLatin1String("EStackOverflow"))
        return 28;
    return 5;
}

} // namespace

// Saves the caller's frame, activation and line on a call and restores them when the call ends.
class ScriptInterpreter::CallGuard {
public:
    // Increments m_depth, which runOutermost reads to know whether it is the outermost run.
    explicit CallGuard(ScriptInterpreter &interpreter)
        : m_interpreter(interpreter), m_frame(interpreter.m_frame), m_activation(interpreter.m_activation),
          m_line(interpreter.m_line)
    {
        ++interpreter.m_depth;
    }
    // Runs during exception unwinding too, so an error thrown deep inside a call still leaves the
    // caller's frame, activation and line current.
    ~CallGuard()
    {
        m_interpreter.m_frame = m_frame;
        m_interpreter.m_activation = m_activation;
        m_interpreter.m_line = m_line;
        --m_interpreter.m_depth;
    }
    CallGuard(const CallGuard &) = delete;
    CallGuard &operator=(const CallGuard &) = delete;

private:
    ScriptInterpreter &m_interpreter;
    ScriptValue *m_frame;
    Activation *m_activation;
    int m_line;
};

// The slots of one call, set to the routine's initial values, taken from the interpreter's frame stack
// (chunks that keep their place, so that slots never move) and given back when the call ends.
class ScriptInterpreter::Frame {
public:
    // With trivialFrame the template's bytes are copied directly. Otherwise each slot is
    // copy-constructed, and each freshSlots entry gets a new initial value from its type, so a
    // call does not share those slots' values with the template.
    Frame(ScriptInterpreter &interpreter, const ScriptRoutine &routine)
        : m_stack(interpreter.m_frames), m_size(routine.frameTemplate.size())
    {
        m_slots = m_stack.take(m_size);
        if (routine.trivialFrame) {
            // An empty frame may have no slots at all, and memcpy takes no null pointers.
            if (m_size > 0)
                std::memcpy(static_cast<void *>(m_slots), routine.frameTemplate.data(), m_size * sizeof(ScriptValue));
            return;
        }
        std::uninitialized_copy(routine.frameTemplate.begin(), routine.frameTemplate.end(), m_slots);
        for (const auto &[slot, type] : routine.freshSlots)
            m_slots[slot] = type->initialValue();
    }
    ~Frame()
    {
        // Frames are taken and given back in strict nesting order, so give(m_size) returns the
        // most recent take.
        std::destroy_n(m_slots, m_size);
        m_stack.give(m_size);
    }
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    ScriptValue *data() { return m_slots; }
    ScriptValue &operator[](size_t i) { return m_slots[i]; }

private:
    FrameStack &m_stack;
    size_t m_size;
    ScriptValue *m_slots;
};

// Moves to the first chunk, from the current one on, that has room for count slots, and adds a
// chunk of at least 4096 slots when none has room. Each chunk's storage is a separate heap block
// that never moves, so slot pointers handed out earlier stay valid while m_chunks grows. A request
// for zero slots returns null, and Frame handles that.
ScriptValue *ScriptInterpreter::FrameStack::takeFromNextChunk(size_t count)
{
    if (count == 0)
        return nullptr;
    while (m_chunk < m_chunks.size() && m_chunks[m_chunk].used + count > m_chunks[m_chunk].capacity)
        ++m_chunk;
    if (m_chunk == m_chunks.size()) {
        const size_t capacity = std::max<size_t>(count, 4096);
        m_chunks.push_back({std::make_unique<Slot[]>(capacity), capacity, 0});
    }
    Chunk &chunk = m_chunks[m_chunk];
    ScriptValue *values = reinterpret_cast<ScriptValue *>(chunk.storage.get() + chunk.used);
    chunk.used += count;
    return values;
}

// Arguments of a host call or method call, in a list kept for reuse: calls allocate nothing once the
// lists of each nesting depth have grown.
class ScriptInterpreter::ArgList {
public:
    // Each nesting depth has its own list. Argument evaluation that makes another host or method
    // call takes the next depth, so the inner arguments never overwrite the outer ones.
    explicit ArgList(ScriptInterpreter &interpreter) : m_interpreter(interpreter)
    {
        if (interpreter.m_argDepth == interpreter.m_argPool.size())
            interpreter.m_argPool.push_back(std::make_unique<QList<ScriptValue>>());
        m_list = interpreter.m_argPool[interpreter.m_argDepth++].get();
    }
    ~ArgList()
    {
        // Clearing keeps the list's capacity for the next call at this depth.
        m_list->clear();
        --m_interpreter.m_argDepth;
    }
    ArgList(const ArgList &) = delete;
    ArgList &operator=(const ArgList &) = delete;

    // The values of the kids of n from the first one on.
    void evaluate(const ScriptNode *n, size_t first)
    {
        for (size_t i = first; i < n->kids.size(); ++i)
            m_list->append(m_interpreter.eval(n->kids[i].get()));
    }
    QList<ScriptValue> &list() { return *m_list; }

private:
    ScriptInterpreter &m_interpreter;
    QList<ScriptValue> *m_list;
};

// The memory object calls this pulse during large allocations. Inside a run, a due stop throws
// ScriptStoppedError out of that allocation.
ScriptInterpreter::ScriptInterpreter(ScriptRegistry &registry, ScriptObjectBinding &binding, const ScriptFormatting::Settings &format,
                                     std::shared_ptr<ScriptMemory> memory)
    : m_registry(registry), m_binding(binding), m_format(format), m_memory(std::move(memory)), m_err(std::make_unique<ScriptErrObject>())
{
    // A single operation that takes much memory (SetLength, a long text) also takes time: look at the clock.
    m_memory->setPulse([this] {
        if (isRunning() && checkpoint())
            stop();
    });
}

ScriptInterpreter::~ScriptInterpreter()
{
    // The memory is shared and may outlive the interpreter, so the pulse that captures this is
    // removed first.
    m_memory->setPulse({});
    deleteOwnedObjects();
}

void ScriptInterpreter::deleteOwnedObjects()
{
    // m_owned is emptied before any delete. Objects already deleted have a null QPointer, and
    // deleting null does nothing.
    for (const QPointer<QObject> &object : std::exchange(m_owned, {}))
        delete object.data();
}

// m_loading stays true while the globals are built, and the Loaded guard resets it even when an
// initializer throws. Running inside runOutermost gives initializer errors a location and sweeps
// memory afterwards.
void ScriptInterpreter::load(const ScriptProgram *program)
{
    m_program = program;
    m_globals.clear();
    m_loading = true;
    struct Loaded {
        bool &loading;
        ~Loaded() { loading = false; }
    } loaded{m_loading};
    runOutermost([&] {
        // Made within the run: the globals' arrays and records count against its memory.
        for (const auto &type : program->globalTypes)
            m_globals.push_back(type->initialValue());
        for (const auto &[slot, init] : program->globalInits) {
            // m_line is set so that an error in an initializer reports the initializer's line.
            m_line = init->line;
            const ScriptType &type = *program->globalTypes[size_t(slot)];
            // Each initial value goes through store with the global's declared type, so it is
            // converted and wrapped like an ordinary assignment.
            store(m_globals[size_t(slot)], eval(init), type.value, type.intKind);
        }
        return ScriptValue();
    });
}

// Forgets the program and releases the globals through ScriptValue::dispose.
void ScriptInterpreter::unload()
{
    m_program = nullptr;
    ScriptValue::dispose(m_globals);
}

// Nested runs, started while another run is active (depth above 0), share the outer run's budget,
// clock and stack limit. Only the outermost run resets them and sweeps memory.
template <typename Body>
ScriptValue ScriptInterpreter::runOutermost(Body body)
{
    const ScriptMemory::Scope memory(m_memory);
    const bool outermost = m_depth == 0;
    struct Sweep {
        ScriptMemory &memory;
        bool outermost;
        ~Sweep()
        {
            if (outermost)
                memory.sweep();
        }
    } sweep{*m_memory, outermost};
    if (outermost) {
        m_steps = 0;
        // An interval of 1 makes the first step look at the clock.
        m_checkInterval = 1;
        m_lastCheck = 0;
        m_nextCheck = 1;
        m_stopping = false;
        m_stopDue = false;
        m_lastProgress = 0;
        m_clock.start();
        m_stackLimit = ScriptStackLimit::current();
        m_err->Clear();
    }
    try {
        return body();
    } catch (ScriptRuntimeError &error) {
        // An error that came while a stop was due but not yet raised becomes the stop.
        if (m_stopDue && !m_stopping)
            stop();
        if (!error.hasLocation())
            error.setLocation(m_line, routineName());
        throw;
    } catch (const std::bad_alloc &) {
        // Running out of host memory marks the run as stopping and is reported through
        // ScriptMemory.
        stopForMemory();
    } catch (const std::exception &e) {
        if (m_stopDue)
            stop();
        // Any other standard exception becomes a script error at the current line.
        ScriptRuntimeError error(QString::fromUtf8(e.what()));
        error.setLocation(m_line, routineName());
        throw error;
    }
}

ScriptValue ScriptInterpreter::runMain()
{
    return runOutermost([&] {
        Frame frame(*this, *m_program->main);
        return enter(*m_program->main, frame.data(), nullptr);
    });
}

// Checks the argument count against requiredParams and params.size(). Missing trailing arguments
// take the parameter's init expression. After the call, each var parameter's final value is copied
// back into args: for a routine (a, var b) called with two values, args[1] receives the frame's
// slot 1.
ScriptValue ScriptInterpreter::call(int index, QList<ScriptValue> &args)
{
    const ScriptRoutine &routine = *m_program->routines[size_t(index)];
    return runOutermost([&] {
        if (args.size() < routine.requiredParams || args.size() > qsizetype(routine.params.size()))
            throw ScriptRuntimeError(ScriptMessages::tr("Routine '%1' takes %2 argument(s), not %3")
                                         .arg(routine.name)
                                         .arg(routine.params.size())
                                         .arg(args.size()));
        Frame frame(*this, routine);
        for (size_t i = 0; i < routine.params.size(); ++i) {
            const ScriptVariable &param = routine.params[i];
            store(frame[i], qsizetype(i) < args.size() ? args[qsizetype(i)].assignable() : eval(param.init.get()), param.valueType(),
                  param.intKind());
        }
        ScriptValue result = enter(routine, frame.data(), nullptr);
        for (qsizetype i = 0; i < args.size(); ++i)
            if (routine.params[size_t(i)].byRef)
                args[i] = frame[size_t(i)];
        return result;
    });
}

// A routine is one level deeper than its parent, so the parent's activation is current level minus
// callee level plus 1 hops outward. A routine nested in the current one needs 0 hops and gets the
// current activation; a sibling needs 1 and gets the current activation's outer.
ScriptInterpreter::Activation *ScriptInterpreter::outerOf(const ScriptRoutine &callee) const
{
    if (callee.level == 0)
        return nullptr;
    // The callee's parent is the current routine or one of the routines around it.
    Activation *activation = m_activation;
    for (int hops = m_activation->routine->level - callee.level + 1; hops > 0 && activation; --hops)
        activation = activation->outer;
    return activation;
}

// The Activation lives on the C++ stack and is current only while this call runs. The result
// slot's value is moved out as the frame is about to be destroyed.
inline ScriptValue ScriptInterpreter::enter(const ScriptRoutine &routine, ScriptValue *frame, Activation *outer)
{
    checkStack(routine.body.get());
    CallGuard guard(*this);
    Activation activation;
    activation.frame = frame;
    activation.outer = outer;
    activation.routine = &routine;
    m_frame = frame;
    m_activation = &activation;
    try {
        if (routine.handlesErrors)
            runBodyWithErrorHandler(routine.body.get());
        else
            execBlock(routine.body.get());
    } catch (...) {
        // Runs inside the catch handler, so the bare throw in rethrowInRoutine re-raises the
        // exception in flight.
        rethrowInRoutine(routine);
    }
    return routine.resultSlot >= 0 ? std::move(frame[routine.resultSlot]) : ScriptValue();
}

// CallGuard is still alive here, so m_line is the failing line inside this routine, and that line
// is stored with the routine's name.
void ScriptInterpreter::rethrowInRoutine(const ScriptRoutine &routine)
{
    try {
        throw;
    } catch (ScriptRuntimeError &error) {
        if (!error.hasLocation())
            error.setLocation(m_line, routine.name);
        throw;
    } catch (const std::bad_alloc &) {
        stopForMemory();
    } catch (const std::exception &e) {
        if (m_stopDue)
            stop();
        ScriptRuntimeError error(QString::fromUtf8(e.what()));
        error.setLocation(m_line, routine.name);
        throw error;
    }
}

// The body of a routine with "On Error": an error while "On Error GoTo" is on continues at the label, and
// "Resume Next" there continues after the statement that failed; under "On Error Resume Next" a failing
// statement of the body is left for the next one.
ScriptInterpreter::Flow ScriptInterpreter::runBodyWithErrorHandler(const ScriptNode *body)
{
    // Statements are tracked by their index in the body's top-level list, so that On Error can
    // continue at a label index or after a failing statement.
    Activation &activation = *m_activation;
    const int count = int(body->kids.size());
    int next = 0;
    for (;;) {
        try {
            int i = next;
            for (; i < count; ++i) {
                activation.statement = i;
                const Flow flow = exec(body->kids[size_t(i)].get());
                // Resume continues at resumeAt, the statement after the one that failed, and
                // errorMode 2 arms the GoTo handler again. A Resume with no pending error fails.
                if (flow == Flow::Resume) {
                    if (activation.resumeAt < 0)
                        fail(body->kids[size_t(i)].get(), ScriptMessages::tr("Resume without error"));
                    next = activation.resumeAt;
                    activation.resumeAt = -1;
                    activation.errorMode = 2;
                    break;
                }
                if (flow != Flow::Normal)
                    return flow;
            }
            if (i >= count)
                return Flow::Normal;
        } catch (const ScriptStoppedError &) {
            throw;
        } catch (ScriptRuntimeError &error) {
            if (m_stopDue)
                stop();
            // With errorMode 0 (no On Error in force), the error goes to the caller.
            if (activation.errorMode == 0)
                throw;
            if (!error.hasLocation())
                error.setLocation(m_line, routineName());
            noteError(error);
            // The failing statement may have been deep in nested calls. Going on here needs this
            // routine's frame and activation current again.
            m_frame = activation.frame;
            m_activation = &activation;
            if (activation.errorMode == 1) {
                // Resume Next: an error that no inner block handled skips the rest of the failing
                // top-level statement.
                next = activation.statement + 1;
            } else {
                activation.resumeAt = activation.statement + 1;
                activation.errorMode = 0;   // an error inside the handler goes to the caller
                next = activation.errorLabel;
            }
        }
    }
}

// Err.Source falls back to the routine in which the error was located.
void ScriptInterpreter::noteError(const ScriptRuntimeError &error)
{
    m_err->setNumber(errorNumber(error));
    m_err->setDescription(error.message());
    m_err->setSource(error.source().isEmpty() ? error.routine() : error.source());
}

// Never throws; it only marks the stop as due. That lets the memory pulse call it and decide for
// itself when to throw.
bool ScriptInterpreter::checkpoint()
{
    if (m_stopRequest.load(std::memory_order_relaxed) || m_steps > m_limit
        || (m_timeLimit > 0 && m_clock.isValid() && m_clock.elapsed() > m_timeLimit))
        m_stopDue = true;
    return m_stopDue;
}

// The interval doubles at each fast check (1, 2, 4 and so on up to 512 steps) and falls to 1 after
// a slow one. The next check never lands past the step limit: with limit 1000, 900 steps done and
// an interval of 512, the next check is at step 1000.
void ScriptInterpreter::checkBudget()
{
    const qint64 elapsed = m_clock.elapsed();
    m_checkInterval = elapsed - m_lastCheck >= kSlowCheckMsecs ? 1 : std::min(m_checkInterval * 2, kCheckInterval);
    m_lastCheck = elapsed;
    m_nextCheck = m_steps + std::min(m_checkInterval, std::max<qint64>(m_limit - m_steps, 1));
    if (m_steps > m_limit || m_stopDue || m_stopping || m_stopRequest.load(std::memory_order_relaxed))
        stop();
    if (m_timeLimit > 0 && elapsed > m_timeLimit)
        stop();
    // m_inProgressHook keeps the hook from running inside itself when it calls back into scripts.
    // A stop the hook requests takes effect at once.
    if (m_progressHook && !m_inProgressHook && elapsed - m_lastProgress >= kProgressInterval) {
        m_lastProgress = elapsed;
        m_inProgressHook = true;
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m_inProgressHook};
        m_progressHook(elapsed);
        if (m_stopRequest.load(std::memory_order_relaxed))
            stop();
    }
}

// m_stopping marks the run as stopping: finally blocks and runOutermost then let the stop pass.
// Clearing the request keeps a later run from stopping at its first check.
void ScriptInterpreter::stop()
{
    m_stopping = true;
    m_stopDue = false;
    m_stopRequest.store(false, std::memory_order_relaxed);
    throw ScriptStoppedError();
}

void ScriptInterpreter::stackOverflow(const ScriptNode *n) const
{
    ScriptRuntimeError error(ScriptMessages::tr("Stack overflow"), QStringLiteral("EStackOverflow"));
    error.setLocation(n->line, routineName());
    throw error;
}

void ScriptInterpreter::fail(const ScriptNode *n, const QString &message) const
{
    ScriptRuntimeError error(message);
    error.setLocation(n->line, routineName());
    throw error;
}

QString ScriptInterpreter::routineName() const
{
    return m_activation && m_activation->routine ? m_activation->routine->name : QString();
}

// For an outer variable, flags holds the number of activations to walk outward to reach the
// routine that owns the slot.
ScriptValue &ScriptInterpreter::variable(const ScriptNode *n)
{
    switch (n->kind) {
    case Kind::LocalVar:
        return m_frame[n->slot];
    case Kind::GlobalVar:
        return m_globals[size_t(n->slot)];
    default: {
        const Activation *activation = m_activation;
        for (int hops = n->flags; hops > 0; --hops)
            activation = activation->outer;
        return activation->frame[n->slot];
    }
    }
}

// Converts the value to the declared type. Integer kinds narrower than Int64 are then wrapped by
// ScriptType::wrap, so every store keeps the variable in its kind's range.
void ScriptInterpreter::storeConverted(ScriptValue &slot, ScriptValue &&value, Type type, ScriptIntKind intKind)
{
    if (value.type() == Type::Array && slot == value)
        return;   // the array it holds, given back by a var parameter or a host routine
    ScriptValue converted = std::move(value).assignable().convertedTo(type);
    if (intKind != ScriptIntKind::Int64)
        if (const qint64 *integer = converted.intPtr())
            converted = ScriptValue(ScriptType::wrap(*integer, intKind));
    slot = std::move(converted);
}

bool ScriptInterpreter::test(const ScriptNode *n)
{
    // Comparisons of two integers are decided directly, without building a boolean ScriptValue.
    // This relies on Equal through GreaterEqual being contiguous in ScriptOperator.
    if (n->kind == Kind::Binary && n->op >= ScriptOperator::Equal && n->op <= ScriptOperator::GreaterEqual) {
        ScriptValue leftTemp, rightTemp;
        const ScriptValue &left = operand(n->kids[0].get(), leftTemp);
        const ScriptValue &right = operand(n->kids[1].get(), rightTemp);
        const qint64 *x = left.intPtr();
        const qint64 *y = right.intPtr();
        if (x && y) {
            switch (n->op) {
            case ScriptOperator::Equal: return *x == *y;
            case ScriptOperator::NotEqual: return *x != *y;
            case ScriptOperator::Less: return *x < *y;
            case ScriptOperator::Greater: return *x > *y;
            case ScriptOperator::LessEqual: return *x <= *y;
            default: return *x >= *y;
            }
        }
        return ScriptOperators::test(n->op, left, right);
    }
    return eval(n).toBool();
}

// ---- statements

ScriptInterpreter::Flow ScriptInterpreter::exec(const ScriptNode *n)
{
    step(n);
    switch (n->kind) {
    case Kind::Block:
        return execBlock(n);
    // Assignments to local and global variables store directly; other targets go through assign's
    // dispatch.
    case Kind::Assign: {
        const ScriptNode *target = n->kids[0].get();
        if (target->kind == Kind::LocalVar)
            store(m_frame[target->slot], eval(n->kids[1].get()), target->type, target->intKind);
        else if (target->kind == Kind::GlobalVar)
            store(m_globals[size_t(target->slot)], eval(n->kids[1].get()), target->type, target->intKind);
        else
            assign(target, eval(n->kids[1].get()));
        return Flow::Normal;
    }
    case Kind::If:
        if (test(n->kids[0].get()))
            return exec(n->kids[1].get());
        // An If without else has a null third kid.
        return n->kids[2] ? exec(n->kids[2].get()) : Flow::Normal;
    default:
        return execOther(n);
    }
}

// The statements less frequent than assignments and ifs; kept apart so that exec stays small.
ScriptInterpreter::Flow ScriptInterpreter::execOther(const ScriptNode *n)
{
    switch (n->kind) {
    case Kind::AddAssign:
        addAssign(n);
        return Flow::Normal;
    case Kind::ExprStatement:
        eval(n->kids[0].get());
        return Flow::Normal;
    case Kind::Loop:
        return execLoop(n);
    case Kind::For:
        return execFor(n);
    case Kind::ForEach:
        return execForEach(n);
    case Kind::Case:
        return execCase(n);
    case Kind::TryExcept:
        return execTryExcept(n);
    case Kind::TryFinally:
        return execTryFinally(n);
    case Kind::Raise:
        execRaise(n);
    // Exit with a value first stores it into the result slot that n->slot names.
    case Kind::Exit:
        if (!n->kids.empty())
            store(m_frame[n->slot], eval(n->kids[0].get()), n->type, n->intKind);
        return Flow::Exit;
    case Kind::Break:
        return Flow::Break;
    case Kind::Continue:
        return Flow::Continue;
    case Kind::With:
        return execWith(n);
    case Kind::OnError:
        return execOnError(n);
    case Kind::Label:
        // Labels only mark the targets of On Error GoTo.
        return Flow::Normal;
    case Kind::Resume:
        // runBodyWithErrorHandler, which has the pending error, acts on Flow::Resume.
        return Flow::Resume;
    default:
        fail(n, ScriptMessages::tr("Statement expected"));
    }
}

ScriptInterpreter::Flow ScriptInterpreter::execBlock(const ScriptNode *n, size_t from)
{
    checkStack(n);
    const size_t count = n->kids.size();
    for (size_t i = from; i < count; ++i) {
        // The mode is checked before each statement, so an On Error Resume Next earlier in the
        // same block covers the rest of it. Only blocks flagged with bit 1 switch.
        if ((n->flags & 1) && m_activation->errorMode == 1)
            return execBlockResumingNext(n, i);
        const Flow flow = exec(n->kids[i].get());
        if (flow != Flow::Normal)
            return flow;
    }
    return Flow::Normal;
}

// On Error Resume Next: a failing statement is left for the next one.
ScriptInterpreter::Flow ScriptInterpreter::execBlockResumingNext(const ScriptNode *n, size_t from)
{
    // Each statement runs under its own catch, and an error is recorded in Err before the next
    // statement runs.
    for (size_t i = from; i < n->kids.size(); ++i) {
        try {
            const Flow flow = exec(n->kids[i].get());
            if (flow != Flow::Normal)
                return flow;
        } catch (const ScriptStoppedError &) {
            throw;
        } catch (ScriptRuntimeError &error) {
            if (m_stopDue)
                stop();
            noteError(error);
        } catch (const std::bad_alloc &) {
            stopForMemory();
        } catch (const std::exception &e) {
            if (m_stopDue)
                stop();
            noteError(ScriptRuntimeError(QString::fromUtf8(e.what())));
        }
        // A statement that turned Resume Next off, such as another On Error, leaves the rest of
        // the block unguarded.
        if (m_activation->errorMode != 1)
            return execBlock(n, i + 1);
    }
    return Flow::Normal;
}

// flags is the new mode: 0 off, 1 Resume Next, 2 GoTo a label. The label is searched among the
// routine's top-level statements, and the last match wins. When none matches, errorLabel keeps its
// value.
ScriptInterpreter::Flow ScriptInterpreter::execOnError(const ScriptNode *n)
{
    m_err->Clear();
    m_activation->errorMode = quint8(n->flags);
    if (n->flags == 2) {
        const std::vector<ScriptNodePtr> &statements = m_activation->routine->body->kids;
        for (int i = 0; i < int(statements.size()); ++i)
            if (statements[size_t(i)]->kind == Kind::Label && statements[size_t(i)]->key == n->key)
                m_activation->errorLabel = i;
    }
    return Flow::Normal;
}

// Continue does not end the loop. Break ends it with Normal, so the statement after the loop runs.
// Exit and Resume end it and pass on to the caller.
bool ScriptInterpreter::endsLoop(Flow flow, Flow &result)
{
    switch (flow) {
    case Flow::Normal:
    case Flow::Continue:
        return false;
    case Flow::Break:
        result = Flow::Normal;
        return true;
    default:
        result = flow;
        return true;
    }
}

// One node serves the while, repeat and do-loop forms: a test before the body, after it, or both.
// Bits 1 and 2 make the test an "until", which ends the loop when true; a "while" test ends it
// when false.
ScriptInterpreter::Flow ScriptInterpreter::execLoop(const ScriptNode *n)
{
    const ScriptNode *before = n->kids[0].get();
    const ScriptNode *body = n->kids[1].get();
    const ScriptNode *after = n->kids[2].get();
    const bool untilBefore = n->flags & 1, untilAfter = n->flags & 2;
    Flow result = Flow::Normal;
    for (;;) {
        if (before) {
            // The body moves m_line, so the loop's line is set again for an error in the
            // condition.
            m_line = n->line;
            if (test(before) == untilBefore)
                return Flow::Normal;
        }
        if (endsLoop(exec(body), result))
            return result;
        if (after && test(after) == untilAfter)
            return Flow::Normal;
    }
}

// The bounds and step are evaluated once, before the first pass. Without a step, flags chooses
// downto (-1) or to (1).
ScriptInterpreter::Flow ScriptInterpreter::execFor(const ScriptNode *n)
{
    const ScriptNode *counterNode = n->kids[0].get();
    const ScriptValue first = eval(n->kids[1].get());
    const ScriptValue last = eval(n->kids[2].get());
    const ScriptValue stepValue = n->kids[3] ? eval(n->kids[3].get()) : ScriptValue(qint64(n->flags ? -1 : 1));
    const ScriptNode *body = n->kids[4].get();
    const Type type = counterNode->type;
    Flow result = Flow::Normal;
    // for c := 'a' to 'e': over character codes.
    const QString *firstText = first.textPtr();
    const QString *lastText = last.textPtr();
    // Bounds that are both single-character texts iterate over character codes: 'a' to 'e' gives
    // five passes.
    if (firstText && lastText && firstText->size() == 1 && lastText->size() == 1) {
        const qint64 end = lastText->at(0).unicode(), by = stepValue.toInt();
        if (by == 0)
            fail(n, ScriptMessages::tr("For loop step cannot be zero"));
        for (qint64 code = firstText->at(0).unicode(); by > 0 ? code <= end : code >= end; code += by) {
            store(variable(counterNode), ScriptValue(QString(QChar(char16_t(code)))), type, counterNode->intKind);
            if (endsLoop(exec(body), result))
                return result;
            // Character codes are small: a step beyond the whole range ends the loop before the sum overflows.
            if (by > 0xFFFF || by < -0xFFFF)
                break;
        }
        return Flow::Normal;
    }
    const bool integral = type != Type::Float && first.type() != Type::Float && last.type() != Type::Float
                          && stepValue.type() != Type::Float;
    if (integral) {
        const qint64 end = last.toInt(), by = stepValue.toInt();
        if (by == 0)
            fail(n, ScriptMessages::tr("For loop step cannot be zero"));
        for (qint64 i = first.toInt(); by > 0 ? i <= end : i >= end; i += by) {
            store(variable(counterNode), ScriptValue(i), type, counterNode->intKind);
            if (endsLoop(exec(body), result))
                return result;
            // Stops before i += by would overflow: a loop up to the largest qint64 with step 1
            // ends after that value, with no wrap to negatives.
            if ((by > 0 && i > std::numeric_limits<qint64>::max() - by) || (by < 0 && i < std::numeric_limits<qint64>::min() - by))
                break;
        }
        return Flow::Normal;
    }
    const double end = last.toFloat(), by = stepValue.toFloat();
    if (by == 0)
        fail(n, ScriptMessages::tr("For loop step cannot be zero"));
    // The float counter starts at first and adds by after each pass until it passes end.
    for (double x = first.toFloat(); by > 0 ? x <= end : x >= end; x += by) {
        store(variable(counterNode), ScriptValue(x), type, counterNode->intKind);
        if (endsLoop(exec(body), result))
            return result;
    }
    return Flow::Normal;
}

ScriptInterpreter::Flow ScriptInterpreter::execForEach(const ScriptNode *n)
{
    const ScriptNode *counterNode = n->kids[0].get();
    // The collection is evaluated once.
    const ScriptValue collection = eval(n->kids[1].get());
    const ScriptNode *body = n->kids[2].get();
    Flow result = Flow::Normal;
    auto visit = [&](ScriptValue item) {
        store(variable(counterNode), std::move(item), counterNode->type, counterNode->intKind);
        return endsLoop(exec(body), result);
    };
    if (const ScriptArray *array = collection.toArray()) {
        // The array may change inside the loop: each pass reads the element at its position.
        for (qint64 i = 0; i < array->count(); ++i)
            if (visit(array->items()[size_t(i)]))
                return result;
        return Flow::Normal;
    }
    if (const QString *text = collection.textPtr()) {
        // Iterates over a copy, so changes to the text inside the loop do not affect the passes.
        const QString characters = *text;
        for (const QChar c : characters)
            if (visit(ScriptValue(QString(c))))
                return result;
        return Flow::Normal;
    }
    if (QObject *object = collection.toObject()) {
        const ScriptObjectBinding::Member *count = m_binding.member(object->metaObject(), QStringLiteral("count"));
        const ScriptObjectBinding::Member *items = m_binding.defaultMember(object->metaObject());
        // An object is enumerated through its "count" member and its default member. count is
        // called again before each pass.
        if (count && items) {
            for (qint64 i = 0; i < m_binding.call(object, *count, {}).toInt(); ++i)
                if (visit(m_binding.call(object, *items, {ScriptValue(i)})))
                    return result;
            return Flow::Normal;
        }
    }
    // Empty and null values enumerate nothing.
    if (collection.isEmpty() || collection.isNull())
        return Flow::Normal;
    fail(n, ScriptMessages::tr("%1 cannot be enumerated").arg(ScriptValue::typeName(collection.type())));
}

ScriptInterpreter::Flow ScriptInterpreter::execCase(const ScriptNode *n)
{
    // Branches are tried in order and the first match runs. Bit 1 of a branch's flags marks the
    // else branch, which matches without labels. A branch's last kid is its statement and the kids
    // before it are labels.
    const ScriptValue selector = eval(n->kids[0].get());
    for (size_t b = 1; b < n->kids.size(); ++b) {
        const ScriptNode *branch = n->kids[b].get();
        bool match = branch->flags & 1;
        for (size_t i = 0; !match && i + 1 < branch->kids.size(); ++i) {
            const ScriptNode *label = branch->kids[i].get();
            // Ranges include both ends. A CaseIs label compares with its own operator, as in
            // Basic's "Case Is > 5".
            if (label->kind == Kind::Range)
                match = ScriptOperators::test(ScriptOperator::GreaterEqual, selector, eval(label->kids[0].get()))
                        && ScriptOperators::test(ScriptOperator::LessEqual, selector, eval(label->kids[1].get()));
            else if (label->kind == Kind::CaseIs)
                match = ScriptOperators::test(label->op, selector, eval(label->kids[0].get()));
            else
                match = ScriptOperators::test(ScriptOperator::Equal, selector, eval(label));
        }
        if (match)
            return exec(branch->kids.back().get());
    }
    return Flow::Normal;
}

ScriptInterpreter::Flow ScriptInterpreter::execTryExcept(const ScriptNode *n)
{
    try {
        return exec(n->kids[0].get());
    } catch (const ScriptStoppedError &) {
        throw;
    } catch (ScriptRuntimeError &error) {
        if (m_stopDue)
            stop();
        // The location is set before any handler can read or re-raise the error.
        if (!error.hasLocation())
            error.setLocation(m_line, routineName());
        return handle(n, error);
    } catch (const std::bad_alloc &) {
        stopForMemory();
    } catch (const std::exception &e) {
        if (m_stopDue)
            stop();
        ScriptRuntimeError error(QString::fromUtf8(e.what()));
        error.setLocation(m_line, routineName());
        return handle(n, error);
    }
}

// Handlers are tried in order. An empty key or "exception" catches everything; any other key must
// equal the error's class name in lower case.
ScriptInterpreter::Flow ScriptInterpreter::handle(const ScriptNode *n, const ScriptRuntimeError &error)
{
    const QString className = error.className().toLower();
    for (size_t i = 1; i < n->kids.size(); ++i) {
        const ScriptNode *handler = n->kids[i].get();
        if (!handler->key.isEmpty() && handler->key != QLatin1String("exception") && handler->key != className)
            continue;
        // The exception object is made only when the handler names a variable. The unique_ptr
        // deletes it when the handler ends, and it never enters m_owned.
        std::unique_ptr<ScriptExceptionObject> object;
        if (handler->slot >= 0) {
            object = std::make_unique<ScriptExceptionObject>(error.message(), error.className());
            m_frame[handler->slot] = ScriptValue(static_cast<QObject *>(object.get()));
        }
        // m_handling is the stack of errors being handled, read by a bare raise and by
        // ExceptionMessage. Pop keeps it balanced when the handler throws.
        m_handling.push_back(error);
        struct Pop {
            std::vector<ScriptRuntimeError> &handling;
            ~Pop() { handling.pop_back(); }
        } pop{m_handling};
        return exec(handler->kids[0].get());
    }
    // With no matching handler, a copy of the error goes on outward.
    throw error;
}

ScriptInterpreter::Flow ScriptInterpreter::execTryFinally(const ScriptNode *n)
{
    Flow flow;
    try {
        flow = exec(n->kids[0].get());
    } catch (const ScriptStoppedError &) {
        throw;
    } catch (...) {
        // The finally block runs for errors, but not while a stop is due or in progress.
        if (!m_stopping && !m_stopDue)
            exec(n->kids[1].get());
        throw;
    }
    const Flow after = exec(n->kids[1].get());
    // A finally block that ends in Exit, Break or Continue replaces the try block's flow.
    return after != Flow::Normal ? after : flow;
}

ScriptInterpreter::Flow ScriptInterpreter::execWith(const ScriptNode *n)
{
    ScriptValue object = eval(n->kids[0].get());
    // Records are accepted as they are; anything else must be a non-nil object, or objectOf
    // throws.
    if (object.type() != Type::Record)
        objectOf(object, n);
    // The With value sits in a frame slot that WithMember nodes read.
    m_frame[n->slot] = std::move(object);
    return exec(n->kids[1].get());
}

void ScriptInterpreter::execRaise(const ScriptNode *n)
{
    if (n->kids.empty()) {
        if (m_handling.empty())
            fail(n, ScriptMessages::tr("Re-raising an exception is only allowed in an exception handler"));
        // A bare raise re-raises a copy of the innermost error being handled.
        throw ScriptRuntimeError(m_handling.back());
    }
    const ScriptValue value = eval(n->kids[0].get());
    ScriptRuntimeError error(value.type() == Type::Object ? QString() : value.toText());
    if (value.type() == Type::Object) {
        auto *exception = qobject_cast<ScriptExceptionObject *>(value.toObject());
        if (!exception)
            fail(n, ScriptMessages::tr("Only exception objects can be raised"));
        // An exception object gives its message and class. It is deleted once read, when the
        // interpreter owns it.
        error = ScriptRuntimeError(exception->message(), exception->className());
        if (disown(exception))
            delete exception;
    }
    error.setLocation(n->line, routineName());
    throw error;
}

// ---- expressions

ScriptValue ScriptInterpreter::eval(const ScriptNode *n)
{
    switch (n->kind) {
    case Kind::Constant:
        return n->value;
    case Kind::LocalVar:
        return m_frame[n->slot];
    case Kind::GlobalVar:
        return m_globals[size_t(n->slot)];
    case Kind::Binary:
        return evalBinary(n);
    case Kind::CallRoutine:
        return callRoutine(n);
    case Kind::CallHost:
        return callHost(n);
    default:
        return evalOther(n);
    }
}

// The expressions less frequent than variables, operators and calls; kept apart so that eval stays small.
ScriptValue ScriptInterpreter::evalOther(const ScriptNode *n)
{
    switch (n->kind) {
    case Kind::OuterVar:
        return variable(n);
    case Kind::ObjectRef:
        // ObjectRef reads an object the registry holds, by index.
        return ScriptValue(m_registry.object(n->slot));
    case Kind::NewObject:
        return newObject(n);
    case Kind::Member:
        return evalMember(n);
    case Kind::MethodCall:
        return evalMethodCall(n);
    case Kind::WithMember:
        return withMember(n);
    case Kind::Index:
        return evalIndex(n);
    case Kind::Unary:
        return ScriptOperators::unary(n->op, eval(n->kids[0].get()));
    case Kind::InSet:
        return ScriptValue(evalInSet(n));
    case Kind::ArrayLiteral:
        return evalArray(n);
    case Kind::ByValue:
        return eval(n->kids[0].get());
    case Kind::TypedValue:
        return evalTypedValue(n->kids[0].get(), *n->declared);
    case Kind::Convert:
        return evalConvert(n);
    case Kind::ExceptionMessage:
        return m_handling.empty() ? ScriptValue(QString()) : ScriptValue(m_handling.back().message());
    case Kind::ErrObject:
        return ScriptValue(static_cast<QObject *>(m_err.get()));
    case Kind::ClassRef:
        fail(n, ScriptMessages::tr("Class '%1' cannot be used as a value").arg(n->name));
    default:
        fail(n, ScriptMessages::tr("Expression expected"));
    }
}

ScriptValue ScriptInterpreter::evalBinary(const ScriptNode *n)
{
    checkStack(n);
    switch (n->op) {
    case ScriptOperator::And:
    case ScriptOperator::Or: {
        ScriptValue left = eval(n->kids[0].get());
        // And and Or skip the right side only when the left side is boolean. Other operand types
        // go to ScriptOperators::binary with both sides evaluated.
        if (left.type() == Type::Boolean) {
            const bool l = left.toBool();
            if (l == (n->op == ScriptOperator::Or))
                return ScriptValue(l);
            return ScriptValue(eval(n->kids[1].get()).toBool());
        }
        return ScriptOperators::binary(n->op, left, eval(n->kids[1].get()));
    }
    case ScriptOperator::InstanceOf: {
        QObject *object = eval(n->kids[0].get()).toObject();
        const int classIndex = n->kids[1]->slot;
        // An exception object is an instance of "Exception" and of the class named in it, compared
        // without case.
        if (auto *exception = qobject_cast<ScriptExceptionObject *>(object)) {
            const QString name = m_registry.classNameAt(classIndex);
            return ScriptValue(name.compare(QLatin1String("Exception"), Qt::CaseInsensitive) == 0
                               || name.compare(exception->className(), Qt::CaseInsensitive) == 0);
        }
        return ScriptValue(object && object->metaObject()->inherits(m_registry.classAt(classIndex)));
    }
    default: {
        ScriptValue leftTemp, rightTemp;
        const ScriptValue &left = operand(n->kids[0].get(), leftTemp);
        const ScriptValue &right = operand(n->kids[1].get(), rightTemp);
        const Type leftType = left.type(), rightType = right.type();
        if (leftType == Type::Integer && rightType == Type::Integer) {
            const qint64 x = *left.intPtr(), y = *right.intPtr();
            switch (n->op) {
            // Integer add, subtract and multiply wrap through unsigned arithmetic: the largest
            // qint64 plus 1 gives the smallest.
            case ScriptOperator::Add: return ScriptValue(qint64(quint64(x) + quint64(y)));
            case ScriptOperator::Subtract: return ScriptValue(qint64(quint64(x) - quint64(y)));
            case ScriptOperator::Multiply: return ScriptValue(qint64(quint64(x) * quint64(y)));
            case ScriptOperator::Equal: return ScriptValue(x == y);
            case ScriptOperator::NotEqual: return ScriptValue(x != y);
            case ScriptOperator::Less: return ScriptValue(x < y);
            case ScriptOperator::Greater: return ScriptValue(x > y);
            case ScriptOperator::LessEqual: return ScriptValue(x <= y);
            case ScriptOperator::GreaterEqual: return ScriptValue(x >= y);
            default: break;
            }
        } else if ((leftType == Type::Float || leftType == Type::Integer) && (rightType == Type::Float || rightType == Type::Integer)) {
            // Floats, or a float and an integer.
            const double x = left.toFloat(), y = right.toFloat();
            switch (n->op) {
            case ScriptOperator::Add: return ScriptValue(x + y);
            case ScriptOperator::Subtract: return ScriptValue(x - y);
            case ScriptOperator::Multiply: return ScriptValue(x * y);
            case ScriptOperator::Less: return ScriptValue(x < y);
            case ScriptOperator::Greater: return ScriptValue(x > y);
            case ScriptOperator::LessEqual: return ScriptValue(x <= y);
            case ScriptOperator::GreaterEqual: return ScriptValue(x >= y);
            default: break;
            }
        }
        // Every case not handled directly, such as float equality, division and texts, goes to
        // ScriptOperators::binary.
        return ScriptOperators::binary(n->op, left, right);
    }
    }
}

ScriptValue ScriptInterpreter::evalConvert(const ScriptNode *n)
{
    ScriptValue value = eval(n->kids[0].get());
    // Bit 1 marks a character conversion: a number becomes the one-character text of that code.
    if ((n->flags & 1) && value.isNumber())
        return ScriptValue(QString(QChar(char16_t(value.toInt()))));
    ScriptValue converted = value.convertedTo(n->type);
    // Narrow integer kinds are wrapped, as in storeConverted.
    if (n->intKind != ScriptIntKind::Int64)
        if (const qint64 *integer = converted.intPtr())
            return ScriptValue(ScriptType::wrap(*integer, n->intKind));
    return converted;
}

bool ScriptInterpreter::evalInSet(const ScriptNode *n)
{
    const ScriptValue value = eval(n->kids[0].get());
    // An element is an inclusive range, an array (any item may match) or a single value. The first
    // match ends the search.
    for (size_t i = 1; i < n->kids.size(); ++i) {
        const ScriptNode *element = n->kids[i].get();
        if (element->kind == Kind::Range) {
            if (ScriptOperators::test(ScriptOperator::GreaterEqual, value, eval(element->kids[0].get()))
                && ScriptOperators::test(ScriptOperator::LessEqual, value, eval(element->kids[1].get())))
                return true;
            continue;
        }
        const ScriptValue candidate = eval(element);
        if (const ScriptArray *array = candidate.toArray()) {
            for (const ScriptValue &item : array->items())
                if (ScriptOperators::test(ScriptOperator::Equal, value, item))
                    return true;
        } else if (ScriptOperators::test(ScriptOperator::Equal, value, candidate)) {
            return true;
        }
    }
    return false;
}

ScriptValue ScriptInterpreter::evalArray(const ScriptNode *n)
{
    auto array = std::make_shared<ScriptArray>(0, 0, Type::Empty);
    for (const ScriptNodePtr &element : n->kids) {
        if (element->kind == Kind::Range) {
            const ScriptValue lowValue = eval(element->kids[0].get());
            const ScriptValue highValue = eval(element->kids[1].get());
            const QString *lowText = lowValue.textPtr();
            const QString *highText = highValue.textPtr();
            if (lowText && highText && lowText->size() == 1 && highText->size() == 1) {
                // Stops at 0xFFFF by hand, since the char16_t counter would wrap to 0 and never
                // exceed the bound.
                for (char16_t c = lowText->at(0).unicode(); c <= highText->at(0).unicode(); ++c) {
                    array->append(ScriptValue(QString(QChar(c))));
                    if (c == 0xFFFF)
                        break;
                }
                continue;
            }
            const qint64 high = highValue.toInt();
            const qint64 low = lowValue.toInt();
            // A range with high below low adds nothing.
            if (high < low)
                continue;
            // In unsigned arithmetic: the distance between two 64-bit bounds may not fit in a signed one.
            const quint64 span = quint64(high) - quint64(low);
            // A range has span + 1 elements (1..3 has span 2 and 3 elements), so span must stay
            // below kMaxCount.
            if (span >= quint64(ScriptArray::kMaxCount))
                fail(n, ScriptMessages::tr("Array too large (more than %1 elements)").arg(ScriptArray::kMaxCount));
            for (quint64 i = 0; i <= span; ++i)
                array->append(ScriptValue(qint64(quint64(low) + i)));
        } else {
            array->append(eval(element.get()));
        }
    }
    return ScriptValue(std::move(array));
}

ScriptValue ScriptInterpreter::evalTypedValue(const ScriptNode *literal, const ScriptType &type)
{
    // Record literal fields are matched by key, and nested array or record literals take the
    // field's declared type.
    if (literal->kind == Kind::RecordLiteral && type.record) {
        auto record = std::make_shared<ScriptRecord>(type.record);
        for (const ScriptNodePtr &field : literal->kids) {
            const int index = type.record->indexOf(field->key);
            if (index < 0)
                fail(field.get(), ScriptMessages::tr("Unknown record field '%1'").arg(field->name));
            const ScriptType &fieldType = *type.record->fieldTypes[size_t(index)];
            const ScriptNode *value = field->kids[0].get();
            record->set(index, value->kind == Kind::ArrayLiteral || value->kind == Kind::RecordLiteral ? evalTypedValue(value, fieldType)
                                                                                                          : eval(value));
        }
        return ScriptValue(std::move(record));
    }
    if (literal->kind == Kind::ArrayLiteral && type.value == Type::Array) {
        const qint64 count = qint64(literal->kids.size());
        // A static array needs exactly its declared number of values. Elements are set from the
        // type's low bound on.
        if (type.isStatic && count != type.count)
            fail(literal, ScriptMessages::tr("%1 values given for an array of %2").arg(count).arg(type.count));
        auto array = std::make_shared<ScriptArray>(type.low, count, type.element, type.isStatic);
        for (qint64 i = 0; i < count; ++i) {
            const ScriptNode *value = literal->kids[size_t(i)].get();
            const bool nested = (value->kind == Kind::ArrayLiteral || value->kind == Kind::RecordLiteral) && type.element;
            array->set(type.low + i, nested ? evalTypedValue(value, *type.element) : eval(value));
        }
        return ScriptValue(std::move(array));
    }
    return eval(literal);
}

// Applies the indexes one after another. A text gives its 1-based character, an array gives its
// element, and an object gives its default member's value for the index.
ScriptValue ScriptInterpreter::indexValue(const ScriptValue &container, const QList<ScriptValue> &indexes, const ScriptNode *n)
{
    ScriptValue current = container;
    for (const ScriptValue &indexValue : indexes) {
        if (const QString *text = current.textPtr()) {
            const qint64 index = indexValue.toInt();
            if (index < 1 || index > text->size())
                fail(n, ScriptMessages::tr("String index %1 out of range (1..%2)").arg(index).arg(text->size()));
            current = ScriptValue(QString(text->at(index - 1)));
        } else if (ScriptArray *array = current.toArray()) {
            current = array->at(indexValue.toInt());
        } else if (current.type() == Type::Object) {
            QObject *object = objectOf(current, n);
            const ScriptObjectBinding::Member *member = m_binding.defaultMember(object->metaObject());
            if (!member)
                fail(n, ScriptMessages::tr("Class %1 has no default property").arg(QLatin1String(object->metaObject()->className())));
            current = m_binding.call(object, *member, {indexValue});
        } else {
            fail(n, ScriptMessages::tr("%1 cannot be indexed").arg(ScriptValue::typeName(current.type())));
        }
    }
    return current;
}

// A single index is read directly for arrays and texts; anything else goes through indexValue.
ScriptValue ScriptInterpreter::evalIndex(const ScriptNode *n)
{
    ScriptValue containerTemp, indexTemp;
    const ScriptValue &container = operand(n->kids[0].get(), containerTemp);
    const ScriptValue &index = operand(n->kids[1].get(), indexTemp);
    if (ScriptArray *array = container.toArray())
        return array->at(index.toInt());
    if (const QString *text = container.textPtr()) {
        const qint64 i = index.toInt();
        if (i < 1 || i > text->size())
            fail(n, ScriptMessages::tr("String index %1 out of range (1..%2)").arg(i).arg(text->size()));
        return ScriptValue(QString(text->at(i - 1)));
    }
    return indexValue(container, {index}, n);
}

ScriptValue ScriptInterpreter::evalMember(const ScriptNode *n)
{
    const ScriptValue base = eval(n->kids[0].get());
    if (const ScriptRecord *record = base.toRecord())
        return record->fields()[size_t(fieldOf(*record, n))];
    if (n->key == QLatin1String("free") && !base.toObject())
        return ScriptValue();   // Free of nil does nothing
    return getMember(objectOf(base, n), n, nullptr);
}

// Arguments are evaluated before the base is checked. On a record, flags bit 2 marks a field
// indexed with parentheses.
ScriptValue ScriptInterpreter::evalMethodCall(const ScriptNode *n)
{
    const ScriptValue base = eval(n->kids[0].get());
    ArgList args(*this);
    args.evaluate(n, 1);
    if (ScriptRecord *record = base.toRecord()) {
        if (!(n->flags & 2))
            fail(n, ScriptMessages::tr("Records have no methods"));
        return indexValue(record->fields()[size_t(fieldOf(*record, n))], args.list(), n);
    }
    if (n->key == QLatin1String("free") && args.list().isEmpty() && !base.toObject())
        return ScriptValue();   // Free of nil does nothing
    return getMember(objectOf(base, n), n, &args.list());
}

// Arguments are evaluated while the caller's frame is still current, because enter switches frames
// only afterwards. A missing argument takes its parameter's init expression.
ScriptValue ScriptInterpreter::callRoutine(const ScriptNode *n)
{
    const ScriptRoutine &routine = *m_program->routines[size_t(n->slot)];
    Frame frame(*this, routine);
    const size_t count = n->kids.size();
    const size_t params = routine.paramInfo.size();
    for (size_t i = 0; i < params; ++i) {
        const ScriptRoutine::Param &param = routine.paramInfo[i];
        ScriptValue value = eval(i < count ? n->kids[i].get() : param.init);
        // A var parameter shares the caller's array, which the dialects pass by reference.
        if (param.byRef && value.type() == Type::Array && (param.type == Type::Array || param.type == Type::Empty))
            frame[i] = std::move(value);
        else
            store(frame[i], std::move(value), param.type, param.intKind);
    }
    // Top-level routines (level 0) need no outer activation.
    ScriptValue result = enter(routine, frame.data(), routine.level == 0 ? nullptr : outerOf(routine));
    // After the call, each var parameter's value is written back through assign to its argument
    // expression, except where the argument is a ByValue node.
    if (routine.hasVarParams)
        for (size_t i = 0; i < count; ++i)
            if (routine.params[i].byRef && n->kids[i]->kind != Kind::ByValue)
                assign(n->kids[i].get(), std::move(frame[i]));
    return result;
}

ScriptValue ScriptInterpreter::callHost(const ScriptNode *n)
{
    const ScriptHostFunction &function = m_registry.function(n->slot);
    ArgList argList(*this);
    argList.evaluate(n, 0);
    QList<ScriptValue> &args = argList.list();
    ScriptValue result;
    try {
        result = function.body(args);
    } catch (const ScriptStoppedError &) {
        throw;
    } catch (const ScriptRuntimeError &) {
        if (m_stopDue)
            stop();
        throw;
    } catch (const std::bad_alloc &) {
        stopForMemory();
    } catch (const std::exception &e) {
        if (m_stopDue)
            stop();
        fail(n, QString::fromUtf8(e.what()));
    }
    // A stop that became due during the host body is raised once the body returns.
    if (m_stopDue)
        stop();
    admitted(result);
    // byRefArgs is a 32-bit mask, so only the first 32 arguments can be written back.
    if (function.byRefArgs)
        for (qsizetype i = 0; i < args.size() && i < 32; ++i)
            if ((function.byRefArgs & (1u << i)) && n->kids[size_t(i)]->kind != Kind::ByValue)
                assign(n->kids[size_t(i)].get(), admitted(args[i]));
    return function.resultKind == Type::Empty ? result : result.convertedTo(function.resultKind);
}

// Texts coming from host code and object members are checked against the maximum length and
// counted in script memory.
const ScriptValue &ScriptInterpreter::admitted(const ScriptValue &value)
{
    if (const QString *text = value.textPtr()) {
        ScriptValue::checkTextLength(text->size());
        m_memory->track(*text);
    }
    return value;
}

// Marks the run as stopping before reporting, so that finally blocks and error handlers let it
// pass.
void ScriptInterpreter::stopForMemory()
{
    m_stopping = true;
    ScriptMemory::outOfMemory();
}

ScriptValue ScriptInterpreter::newObject(const ScriptNode *n)
{
    ArgList argList(*this);
    argList.evaluate(n, 0);
    QList<ScriptValue> &args = argList.list();
    const QMetaObject *meta = m_registry.classAt(n->slot);
    QObject *object = nullptr;
    if (meta == &ScriptExceptionObject::staticMetaObject) {
        if (args.isEmpty())
            fail(n, ScriptMessages::tr("Exception.Create needs a message"));
        // CreateFmt formats its first argument with the second argument taken as a list. n->name
        // becomes the exception's class name.
        const QString message = n->key == QLatin1String("createfmt") && args.size() > 1
                                    ? ScriptFormatting::format(args[0].toText(), args[1].toList(), m_format)
                                    : args[0].toText();
        object = new ScriptExceptionObject(message, n->name);
    } else {
        object = m_binding.construct(meta, args);
    }
    // Each new object is registered; keepOwned deletes it and throws when the object limit is
    // reached.
    keepOwned(object);
    return ScriptValue(object);
}

// ---- assignment

void ScriptInterpreter::assign(const ScriptNode *target, ScriptValue value)
{
    // The assignment is the mirror of eval: each target kind stores the value where that kind of
    // node reads it.
    switch (target->kind) {
    case Kind::LocalVar:
        store(m_frame[target->slot], std::move(value), target->type, target->intKind);
        return;
    case Kind::GlobalVar:
        store(m_globals[size_t(target->slot)], std::move(value), target->type, target->intKind);
        return;
    case Kind::OuterVar:
        store(variable(target), std::move(value), target->type, target->intKind);
        return;
    case Kind::Index:
        assignIndex(target, value);
        return;
    case Kind::Member: {
        const ScriptValue base = eval(target->kids[0].get());
        if (ScriptRecord *record = base.toRecord()) {
            record->set(fieldOf(*record, target), value);
            return;
        }
        QObject *object = objectOf(base, target);
        // A failed set reports "cannot assign" when the member exists (a method or a read-only
        // member) and "unknown member" otherwise.
        if (!trySetMember(object, target, value))
            fail(target, (memberOf(object, target) ? ScriptMessages::tr("Cannot assign to '%1' of class %2")
                                                   : ScriptMessages::tr("Unknown member '%1' of class %2"))
                             .arg(target->name, QLatin1String(object->metaObject()->className())));
        return;
    }
    case Kind::MethodCall:
        assignMethodCall(target, value);
        return;
    case Kind::WithMember:
        setWithMember(target, std::move(value));
        return;
    default:
        fail(target, ScriptMessages::tr("Invalid assignment target"));
    }
}

void ScriptInterpreter::assignIndex(const ScriptNode *target, const ScriptValue &value)
{
    const ScriptNode *base = target->kids[0].get();
    const ScriptValue index = eval(target->kids[1].get());
    // A text held in a variable is changed in place at a 1-based position. The new value must be
    // exactly one character.
    if (base->kind == Kind::LocalVar || base->kind == Kind::GlobalVar || base->kind == Kind::OuterVar) {
        if (QString *text = variable(base).textPtr()) {
            const qint64 i = index.toInt();
            const QString character = value.toText();
            if (i < 1 || i > text->size())
                fail(target, ScriptMessages::tr("String index %1 out of range (1..%2)").arg(i).arg(text->size()));
            if (character.size() != 1)
                fail(target, ScriptMessages::tr("A single character expected"));
            // The write is bracketed by loosen and tighten of the memory tracker, as in addAssign.
            const void *loosened = m_memory->loosen(*text);
            (*text)[i - 1] = character.at(0);
            m_memory->tighten(loosened, *text);
            return;
        }
    }
    ScriptValue containerTemp;
    const ScriptValue &container = operand(base, containerTemp);
    if (ScriptArray *array = container.toArray()) {
        // The array is the one the variable holds, so setting the element changes the variable.
        array->set(index.toInt(), value);
        return;
    }
    if (container.type() == Type::Object) {
        QObject *object = objectOf(container, target);
        const ScriptObjectBinding::Member *setter = m_binding.defaultSetter(object->metaObject());
        if (!setter)
            fail(target, ScriptMessages::tr("Class %1 has no default property to assign").arg(QLatin1String(object->metaObject()->className())));
        // An indexed object calls its default setter with the index and the value.
        m_binding.call(object, *setter, {index, value});
        return;
    }
    fail(target, ScriptMessages::tr("%1 cannot be indexed").arg(ScriptValue::typeName(container.type())));
}

void ScriptInterpreter::assignMethodCall(const ScriptNode *target, const ScriptValue &value)
{
    const ScriptValue base = eval(target->kids[0].get());
    QList<ScriptValue> args;
    for (size_t i = 1; i < target->kids.size(); ++i)
        args.append(eval(target->kids[i].get()));
    if (ScriptRecord *record = base.toRecord()) {
        ScriptValue container = record->fields()[size_t(fieldOf(*record, target))];
        ScriptArray *array = container.toArray();
        if (!array || args.size() != 1)
            fail(target, ScriptMessages::tr("Field '%1' cannot be indexed").arg(target->name));
        array->set(args[0].toInt(), value);
        return;
    }
    QObject *object = objectOf(base, target);
    // The first choice is a method named "set" followed by the key, called with the indexes and
    // then the value: Obj.Item(2) = x calls it with (2, x).
    const ScriptObjectBinding::Member *setter = m_binding.member(object->metaObject(), QStringLiteral("set") + target->key);
    if (setter && setter->property < 0) {
        args.append(value);
        m_binding.call(object, *setter, args);
        return;
    }
    // A property holding an array or a string list: "Obj.Items(0) = x" in Basic.
    const ScriptValue container = getMember(object, target, nullptr);
    if (ScriptArray *array = container.toArray(); array && args.size() == 1) {
        array->set(args[0].toInt(), value);
        return;
    }
    // Failing that, a property holding an object with a default setter gets the index and the
    // value.
    if (QObject *inner = container.toObject(); inner && container.type() == Type::Object && args.size() == 1) {
        if (const ScriptObjectBinding::Member *innerSetter = m_binding.defaultSetter(inner->metaObject())) {
            m_binding.call(inner, *innerSetter, {args[0], value});
            return;
        }
    }
    fail(target, ScriptMessages::tr("Cannot assign to '%1' of class %2").arg(target->name, QLatin1String(object->metaObject()->className())));
}

// A text variable is appended to in place. The other types add each addend one at a time, with
// integers wrapping like evalBinary.
void ScriptInterpreter::addAssign(const ScriptNode *n)
{
    const ScriptNode *target = n->kids[0].get();
    const size_t addends = n->kids.size() - 1;
    const bool join = n->op == ScriptOperator::Concat;
    ScriptValue *slot = &variable(target);
    // Appending to text in place keeps building a long text linear. The addends may change the variable
    // (a called routine assigning it): the text it held before they ran is kept, as the dialects do.
    if (QString *text = slot->textPtr()) {
        // The addends are evaluated first. The variable is then looked up again, and its text
        // pointer and size tell whether the addends changed it.
        QString before = *text;
        ScriptValue single;
        std::vector<ScriptValue> values;
        if (addends == 1) {
            single = eval(n->kids[1].get());
        } else {
            values.reserve(addends);
            for (size_t i = 1; i <= addends; ++i)
                values.push_back(eval(n->kids[i].get()));
        }
        auto value = [&](size_t i) -> const ScriptValue & { return addends == 1 ? single : values[i]; };
        slot = &variable(target);
        text = slot->textPtr();
        const bool unchanged = text && text->constData() == before.constData() && text->size() == before.size();
        // The addends changed the variable, so the sum is built from the text it held before, and
        // the result replaces the variable.
        if (!unchanged) {
            ScriptValue result(std::move(before));
            for (size_t i = 0; i < addends; ++i)
                result = join ? ScriptOperators::binary(ScriptOperator::Concat, result, value(i))
                              : ScriptOperators::binary(ScriptOperator::Add, result, value(i));
            store(*slot, std::move(result), n->type, n->intKind);
            return;
        }
        // The copy in before is released, so the variable holds the only reference to its text and
        // can grow without being copied.
        before = QString();
        // Loosened while it grows, so that the text the variable alone holds grows in place.
        const void *loosened = nullptr;
        bool loose = false;
        auto tighten = [&] {
            if (loose) {
                loose = false;
                m_memory->tighten(loosened, *slot->textPtr());
            }
        };
        try {
            for (size_t i = 0; i < addends; ++i) {
                const ScriptValue &addend = value(i);
                if (!join && addend.isNumber()) {
                    // Variant arithmetic: '12' + 3 is 15.
                    const ScriptValue number = ScriptValue::numberInText(*slot->textPtr());
                    if (!number.isEmpty()) {
                        tighten();
                        ScriptValue result = ScriptOperators::binary(ScriptOperator::Add, *slot, addend);
                        for (size_t j = i + 1; j < addends; ++j)
                            result = ScriptOperators::binary(ScriptOperator::Add, result, value(j));
                        store(*slot, std::move(result), n->type, n->intKind);
                        return;
                    }
                }
                // An earlier addend may have turned the variable into a number; the rest then goes
                // through ordinary addition.
                QString *current = slot->textPtr();
                if (!current) {
                    store(*slot, ScriptOperators::binary(join ? ScriptOperator::Concat : ScriptOperator::Add, *slot, addend), n->type,
                          n->intKind);
                    continue;
                }
                const QString *other = addend.textPtr();
                const QString converted = other ? QString() : addend.toText();
                const QString &appended = other ? *other : converted;
                // The length is checked before appending, so an overlong text is refused without
                // being built.
                ScriptValue::checkTextLength(current->size() + appended.size());
                if (!loose) {
                    loosened = m_memory->loosen(*current);
                    loose = true;
                }
                current->append(appended);
            }
            tighten();
        } catch (...) {
            // On an error the text is tightened before the error goes on. An error from tightening
            // is dropped, so the first error wins.
            try {
                tighten();
            } catch (...) {
            }
            throw;
        }
        return;
    }
    for (size_t i = 1; i <= addends; ++i) {
        const ScriptValue addend = eval(n->kids[i].get());
        slot = &variable(target);
        if (const qint64 *x = slot->intPtr())
            if (const qint64 *y = addend.intPtr()) {
                store(*slot, ScriptValue(qint64(quint64(*x) + quint64(*y))), n->type, n->intKind);
                continue;
            }
        store(*slot, ScriptOperators::binary(join ? ScriptOperator::Concat : ScriptOperator::Add, *slot, addend), n->type, n->intKind);
    }
}

// ---- objects and records

QObject *ScriptInterpreter::objectOf(const ScriptValue &value, const ScriptNode *n) const
{
    QObject *object = value.toObject();
    if (!object)
        fail(n, ScriptMessages::tr("Access to a nil object ('%1')").arg(n->name));
    return object;
}

int ScriptInterpreter::fieldOf(const ScriptRecord &record, const ScriptNode *n) const
{
    // The field index is cached in the node, keyed by the record type, and cachedMember carries
    // the index as an integer.
    if (n->cachedClass == &record.type())
        return int(reinterpret_cast<quintptr>(n->cachedMember));
    const int index = record.type().indexOf(n->key);
    if (index < 0)
        fail(n, ScriptMessages::tr("Record %1 has no field '%2'").arg(record.type().name, n->name));
    n->cachedClass = &record.type();
    n->cachedMember = reinterpret_cast<const void *>(quintptr(index));
    return index;
}

const ScriptObjectBinding::Member *ScriptInterpreter::memberOf(QObject *object, const ScriptNode *n)
{
    const QMetaObject *meta = object->metaObject();
    // A lookup that found nothing is cached as null too, so the binding is asked again only when
    // the class changes.
    if (n->cachedClass != meta) {
        n->cachedMember = m_binding.member(meta, n->key);
        n->cachedClass = meta;
    }
    return static_cast<const ScriptObjectBinding::Member *>(n->cachedMember);
}

bool ScriptInterpreter::hasMember(QObject *object, const ScriptNode *n)
{
    // Flags bit 1 turns off the lookup of a child object by name.
    return memberOf(object, n) || n->key == QLatin1String("classname") || n->key == QLatin1String("free")
        || (!(n->flags & 1) && ScriptObjectBinding::findChild(object, n->name));
}

ScriptValue ScriptInterpreter::getMember(QObject *object, const ScriptNode *n, const QList<ScriptValue> *args)
{
    ScriptValue value = readMember(object, n, args);
    admitted(value);
    return value;
}

// Tries in order: the binding's member, ClassName, Free, a child object of that name, then the
// registry's resolver; anything else is an unknown member.
ScriptValue ScriptInterpreter::readMember(QObject *object, const ScriptNode *n, const QList<ScriptValue> *args)
{
    const bool noArgs = !args || args->isEmpty();
    if (const ScriptObjectBinding::Member *member = memberOf(object, n)) {
        if (member->property < 0) {
            if (noArgs || m_binding.takes(*member, int(args->size())))
                return m_binding.call(object, *member, noArgs ? QList<ScriptValue>() : *args);
            // A method whose argument count does not fit, but which takes none, is called without
            // arguments and its result indexed, as in "Query.Fields[0]".
            if (!m_binding.takes(*member, 0))
                return m_binding.call(object, *member, *args);   // raises the argument-count error
            // "Query.Fields[0]": the member's value, then indexed.
            return indexValue(m_binding.call(object, *member, {}), *args, n);
        }
        ScriptValue value = m_binding.read(object, *member);
        if (noArgs)
            return value;
        return indexValue(value, *args, n);
    }
    if (noArgs && n->key == QLatin1String("classname"))
        return ScriptValue(QString::fromLatin1(object->metaObject()->className()));
    if (noArgs && n->key == QLatin1String("free")) {
        freeObject(object);
        return ScriptValue();
    }
    if (QObject *child = ScriptObjectBinding::findChild(object, n->name))
        return noArgs ? ScriptValue(child) : indexValue(ScriptValue(child), *args, n);
    ScriptValue result;
    if (noArgs && m_registry.memberResolver() && m_registry.memberResolver()(object, n->name, result))
        return result;
    fail(n, ScriptMessages::tr("Unknown member '%1' of class %2").arg(n->name, QLatin1String(object->metaObject()->className())));
}

bool ScriptInterpreter::trySetMember(QObject *object, const ScriptNode *n, const ScriptValue &value)
{
    const ScriptObjectBinding::Member *member = memberOf(object, n);
    // Only properties are written. Otherwise an event adapter for the key gets the value as text,
    // or empty text for an object.
    if (member && member->property >= 0) {
        m_binding.write(object, *member, value);
        return true;
    }
    if (const ScriptRegistry::EventAdapter *adapter = m_registry.eventAdapter(n->key)) {
        (*adapter)(object, value.type() == Type::Object ? QString() : value.toText());
        return true;
    }
    return false;
}

// Inside With, a name is first looked for in the With value. kids[0], when present, is the name's
// meaning outside the With, used when the value has no such member.
ScriptValue ScriptInterpreter::withMember(const ScriptNode *n)
{
    const ScriptValue &with = m_frame[n->slot];
    if (const ScriptRecord *record = with.toRecord()) {
        const int index = record->type().indexOf(n->key);
        if (index >= 0) {
            const ScriptValue &field = record->fields()[size_t(index)];
            if (n->kids.size() <= 1)
                return field;
            QList<ScriptValue> indexes;
            for (size_t i = 1; i < n->kids.size(); ++i)
                indexes.append(eval(n->kids[i].get()));
            return indexValue(field, indexes, n);
        }
    } else if (QObject *object = with.toObject()) {
        if (hasMember(object, n)) {
            ArgList args(*this);
            args.evaluate(n, 1);
            return getMember(object, n, &args.list());
        }
        ScriptValue result;
        if (!(n->flags & 1) && m_registry.memberResolver() && m_registry.memberResolver()(object, n->name, result))
            return admitted(result);
    }
    if (n->kids[0])
        return eval(n->kids[0].get());
    fail(n, ScriptMessages::tr("Undeclared identifier: '%1'").arg(n->name));
}

void ScriptInterpreter::setWithMember(const ScriptNode *n, ScriptValue value)
{
    const ScriptValue &with = m_frame[n->slot];
    if (ScriptRecord *record = with.toRecord()) {
        const int index = record->type().indexOf(n->key);
        if (index >= 0) {
            record->set(index, value);
            return;
        }
    } else if (QObject *object = with.toObject(); object && memberOf(object, n) && trySetMember(object, n, value)) {
        return;
    }
    if (n->kids[0]) {
        assign(n->kids[0].get(), std::move(value));
        return;
    }
    fail(n, ScriptMessages::tr("Cannot assign to '%1'").arg(n->name));
}

// Null pointers are pruned only when the list is full. If it is still full, the new object is
// deleted and EOutOfMemory is thrown.
void ScriptInterpreter::keepOwned(QObject *object)
{
    // Objects freed meanwhile leave room; a script that only creates objects meets the limit.
    if (m_owned.size() >= kMaxObjects)
        m_owned.erase(std::remove_if(m_owned.begin(), m_owned.end(), [](const QPointer<QObject> &owned) { return owned.isNull(); }),
                      m_owned.end());
    if (m_owned.size() >= kMaxObjects) {
        delete object;
        throw ScriptRuntimeError(ScriptMessages::tr("Too many objects (more than %1)").arg(kMaxObjects), QStringLiteral("EOutOfMemory"));
    }
    m_owned.emplace_back(object);
}

bool ScriptInterpreter::disown(QObject *object)
{
    // The newest first: objects are usually freed soon after they are created.
    for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it) {
        if (it->data() == object) {
            // std::next(it).base() turns the reverse iterator into a forward iterator to the same
            // element.
            m_owned.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

// Only objects the interpreter owns are deleted; any other object is left alone.
void ScriptInterpreter::freeObject(QObject *object)
{
    if (disown(object))
        delete object;
}
