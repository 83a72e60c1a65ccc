#include "ScriptInterpreter.h"

#include "ScriptArray.h"
#include "ScriptExceptionObject.h"
#include "ScriptOperators.h"
#include "ScriptRegistry.h"
#include "ScriptStoppedError.h"

#include <array>
#include <memory>

using Kind = ScriptNodeKind;
using Type = ScriptValue::Type;

namespace {
// Deep enough for recursive scripts, shallow enough for the C++ stack of a secondary thread.
constexpr int kMaxDepth = 1000;
} // namespace

// Saves the caller's frame, routine and line on a call and restores them when the call ends.
class ScriptInterpreter::CallGuard {
public:
    explicit CallGuard(ScriptInterpreter &interpreter)
        : m_interpreter(interpreter), m_frame(interpreter.m_frame), m_routine(interpreter.m_routine), m_line(interpreter.m_line)
    {
        ++interpreter.m_depth;
    }
    ~CallGuard()
    {
        m_interpreter.m_frame = m_frame;
        m_interpreter.m_routine = m_routine;
        m_interpreter.m_line = m_line;
        --m_interpreter.m_depth;
    }

private:
    ScriptInterpreter &m_interpreter;
    ScriptValue *m_frame;
    const ScriptRoutine *m_routine;
    int m_line;
};

// The slots of one call, set to the routine's initial values: inside the object for small frames.
class ScriptInterpreter::Frame {
public:
    explicit Frame(const ScriptRoutine &routine)
    {
        if (routine.frameTemplate.size() > m_inline.size()) {
            m_heap = routine.frameTemplate;
            m_slots = m_heap.data();
        } else {
            std::copy(routine.frameTemplate.begin(), routine.frameTemplate.end(), m_inline.begin());
        }
        for (size_t i = 0; i < routine.arraySlots.size(); ++i)
            m_slots[routine.arraySlots[i]] = routine.arrayDecls[i]->initialValue();
    }
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    ScriptValue *data() { return m_slots; }
    ScriptValue &operator[](size_t i) { return m_slots[i]; }

private:
    std::array<ScriptValue, 8> m_inline;
    std::vector<ScriptValue> m_heap;
    ScriptValue *m_slots = m_inline.data();
};

ScriptInterpreter::ScriptInterpreter(ScriptRegistry &registry, ScriptObjectBinding &binding) : m_registry(registry), m_binding(binding) {}

ScriptInterpreter::~ScriptInterpreter()
{
    deleteOwnedObjects();
}

void ScriptInterpreter::deleteOwnedObjects()
{
    for (const QPointer<QObject> &object : std::exchange(m_owned, {}))
        delete object.data();
}

void ScriptInterpreter::load(const ScriptProgram *program)
{
    m_program = program;
    m_globals.clear();
    for (size_t slot = 0; slot < program->globalTypes.size(); ++slot) {
        const ScriptVariable *decl = program->globalDecls[slot];
        m_globals.push_back(decl ? decl->initialValue() : ScriptValue::defaultOf(program->globalTypes[slot]));
    }
    runOutermost([&] {
        for (const auto &[slot, init] : program->globalInits) {
            m_line = init->line;
            store(m_globals[size_t(slot)], eval(init), program->globalTypes[size_t(slot)]);
        }
        return ScriptValue();
    });
}

void ScriptInterpreter::unload()
{
    m_program = nullptr;
    m_globals.clear();
}

template <typename Body>
ScriptValue ScriptInterpreter::runOutermost(Body body)
{
    if (m_depth == 0) {
        m_steps = 0;
        m_stopping = false;
    }
    try {
        return body();
    } catch (ScriptRuntimeError &error) {
        if (!error.hasLocation())
            error.setLocation(m_line, routineName());
        throw;
    } catch (const std::exception &e) {
        ScriptRuntimeError error(QString::fromUtf8(e.what()));
        error.setLocation(m_line, routineName());
        throw error;
    }
}

ScriptValue ScriptInterpreter::runMain()
{
    return runOutermost([&] {
        Frame frame(*m_program->main);
        return enter(*m_program->main, frame.data());
    });
}

ScriptValue ScriptInterpreter::call(int index, QList<ScriptValue> &args)
{
    const ScriptRoutine &routine = *m_program->routines[size_t(index)];
    return runOutermost([&] {
        if (args.size() < routine.requiredParams || args.size() > qsizetype(routine.params.size()))
            throw ScriptRuntimeError(QStringLiteral("Routine '%1' takes %2 argument(s), not %3")
                                         .arg(routine.name)
                                         .arg(routine.params.size())
                                         .arg(args.size()));
        Frame frame(routine);
        for (size_t i = 0; i < routine.params.size(); ++i) {
            const ScriptVariable &param = routine.params[i];
            store(frame[i], qsizetype(i) < args.size() ? ScriptValue(args[qsizetype(i)]) : eval(param.init.get()), param.type);
        }
        ScriptValue result = enter(routine, frame.data());
        for (qsizetype i = 0; i < args.size(); ++i)
            if (routine.params[size_t(i)].byRef)
                args[i] = frame[size_t(i)];
        return result;
    });
}

ScriptValue ScriptInterpreter::enter(const ScriptRoutine &routine, ScriptValue *frame)
{
    if (m_depth >= kMaxDepth)
        throw ScriptRuntimeError(QStringLiteral("Stack overflow"), QStringLiteral("EStackOverflow"));
    CallGuard guard(*this);
    m_frame = frame;
    m_routine = &routine;
    try {
        exec(routine.body.get());
    } catch (ScriptRuntimeError &error) {
        if (!error.hasLocation())
            error.setLocation(m_line, routine.name);
        throw;
    } catch (const std::exception &e) {
        ScriptRuntimeError error(QString::fromUtf8(e.what()));
        error.setLocation(m_line, routine.name);
        throw error;
    }
    return routine.resultSlot >= 0 ? std::move(frame[routine.resultSlot]) : ScriptValue();
}

void ScriptInterpreter::stop()
{
    m_stopping = true;
    m_stopRequest.store(false, std::memory_order_relaxed);
    throw ScriptStoppedError();
}

void ScriptInterpreter::fail(const ScriptNode *n, const QString &message) const
{
    ScriptRuntimeError error(message);
    error.setLocation(n->line, routineName());
    throw error;
}

QString ScriptInterpreter::routineName() const
{
    return m_routine ? m_routine->name : QString();
}

void ScriptInterpreter::store(ScriptValue &slot, ScriptValue &&value, Type type)
{
    if (type == Type::Empty || value.type() == type)
        slot = std::move(value);
    else
        slot = value.convertedTo(type);
}

// ---- statements

ScriptInterpreter::Flow ScriptInterpreter::exec(const ScriptNode *n)
{
    step(n);
    switch (n->kind) {
    case Kind::Block:
        for (const ScriptNodePtr &k : n->kids) {
            const Flow flow = exec(k.get());
            if (flow != Flow::Normal)
                return flow;
        }
        return Flow::Normal;
    case Kind::Assign:
        assign(n->kids[0].get(), eval(n->kids[1].get()));
        return Flow::Normal;
    case Kind::AddAssign:
        addAssign(n);
        return Flow::Normal;
    case Kind::ExprStatement:
        eval(n->kids[0].get());
        return Flow::Normal;
    case Kind::If:
        if (eval(n->kids[0].get()).toBool())
            return exec(n->kids[1].get());
        return n->kids[2] ? exec(n->kids[2].get()) : Flow::Normal;
    case Kind::Loop:
        return execLoop(n);
    case Kind::For:
        return execFor(n);
    case Kind::Case:
        return execCase(n);
    case Kind::TryExcept:
        return execTryExcept(n);
    case Kind::TryFinally:
        return execTryFinally(n);
    case Kind::Raise:
        execRaise(n);
    case Kind::Exit:
        if (!n->kids.empty())
            store(m_frame[n->slot], eval(n->kids[0].get()), n->type);
        return Flow::Exit;
    case Kind::Break:
        return Flow::Break;
    case Kind::Continue:
        return Flow::Continue;
    case Kind::With: {
        ScriptValue object = eval(n->kids[0].get());
        objectOf(object, n);
        m_frame[n->slot] = std::move(object);
        return exec(n->kids[1].get());
    }
    default:
        fail(n, QStringLiteral("Statement expected"));
    }
}

ScriptInterpreter::Flow ScriptInterpreter::execLoop(const ScriptNode *n)
{
    const ScriptNode *before = n->kids[0].get();
    const ScriptNode *body = n->kids[1].get();
    const ScriptNode *after = n->kids[2].get();
    const bool untilBefore = n->flags & 1, untilAfter = n->flags & 2;
    for (;;) {
        if (before) {
            m_line = n->line;
            if (eval(before).toBool() == untilBefore)
                return Flow::Normal;
        }
        const Flow flow = exec(body);
        if (flow == Flow::Break)
            return Flow::Normal;
        if (flow == Flow::Exit)
            return flow;
        if (after && eval(after).toBool() == untilAfter)
            return Flow::Normal;
    }
}

ScriptInterpreter::Flow ScriptInterpreter::execFor(const ScriptNode *n)
{
    const ScriptNode *counterNode = n->kids[0].get();
    const ScriptValue first = eval(n->kids[1].get());
    const ScriptValue last = eval(n->kids[2].get());
    const ScriptValue stepValue = n->kids[3] ? eval(n->kids[3].get()) : ScriptValue(qint64(n->flags ? -1 : 1));
    const ScriptNode *body = n->kids[4].get();
    ScriptValue &counter = variable(counterNode);
    const Type type = counterNode->type;
    const bool integral = type != Type::Float && first.type() != Type::Float && last.type() != Type::Float
                          && stepValue.type() != Type::Float;
    if (integral) {
        const qint64 end = last.toInt(), by = stepValue.toInt();
        if (by == 0)
            fail(n, QStringLiteral("For loop step cannot be zero"));
        for (qint64 i = first.toInt(); by > 0 ? i <= end : i >= end; i += by) {
            store(counter, ScriptValue(i), type);
            const Flow flow = exec(body);
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
            if ((by > 0 && i > std::numeric_limits<qint64>::max() - by) || (by < 0 && i < std::numeric_limits<qint64>::min() - by))
                break;
        }
        return Flow::Normal;
    }
    const double end = last.toFloat(), by = stepValue.toFloat();
    if (by == 0)
        fail(n, QStringLiteral("For loop step cannot be zero"));
    for (double x = first.toFloat(); by > 0 ? x <= end : x >= end; x += by) {
        store(counter, ScriptValue(x), type);
        const Flow flow = exec(body);
        if (flow == Flow::Break)
            break;
        if (flow == Flow::Exit)
            return flow;
    }
    return Flow::Normal;
}

ScriptInterpreter::Flow ScriptInterpreter::execCase(const ScriptNode *n)
{
    const ScriptValue selector = eval(n->kids[0].get());
    for (size_t b = 1; b < n->kids.size(); ++b) {
        const ScriptNode *branch = n->kids[b].get();
        bool match = branch->flags & 1;
        for (size_t i = 0; !match && i + 1 < branch->kids.size(); ++i) {
            const ScriptNode *label = branch->kids[i].get();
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
        if (!error.hasLocation())
            error.setLocation(m_line, routineName());
        return handle(n, error);
    } catch (const std::exception &e) {
        ScriptRuntimeError error(QString::fromUtf8(e.what()));
        error.setLocation(m_line, routineName());
        return handle(n, error);
    }
}

ScriptInterpreter::Flow ScriptInterpreter::handle(const ScriptNode *n, const ScriptRuntimeError &error)
{
    const QString className = error.className().toLower();
    for (size_t i = 1; i < n->kids.size(); ++i) {
        const ScriptNode *handler = n->kids[i].get();
        if (!handler->key.isEmpty() && handler->key != QLatin1String("exception") && handler->key != className)
            continue;
        std::unique_ptr<ScriptExceptionObject> object;
        if (handler->slot >= 0) {
            object = std::make_unique<ScriptExceptionObject>(error.message(), error.className());
            m_frame[handler->slot] = ScriptValue(static_cast<QObject *>(object.get()));
        }
        m_handling.push_back(error);
        struct Pop {
            std::vector<ScriptRuntimeError> &handling;
            ~Pop() { handling.pop_back(); }
        } pop{m_handling};
        return exec(handler->kids[0].get());
    }
    throw error;
}

ScriptInterpreter::Flow ScriptInterpreter::execTryFinally(const ScriptNode *n)
{
    Flow flow;
    try {
        flow = exec(n->kids[0].get());
    } catch (...) {
        if (!m_stopping)
            exec(n->kids[1].get());
        throw;
    }
    const Flow after = exec(n->kids[1].get());
    return after != Flow::Normal ? after : flow;
}

void ScriptInterpreter::execRaise(const ScriptNode *n)
{
    if (n->kids.empty()) {
        if (m_handling.empty())
            fail(n, QStringLiteral("Re-raising an exception is only allowed in an exception handler"));
        throw ScriptRuntimeError(m_handling.back());
    }
    const ScriptValue value = eval(n->kids[0].get());
    ScriptRuntimeError error(value.type() == Type::Object ? QString() : value.toText());
    if (value.type() == Type::Object) {
        auto *exception = qobject_cast<ScriptExceptionObject *>(value.toObject());
        if (!exception)
            fail(n, QStringLiteral("Only exception objects can be raised"));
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
    case Kind::ObjectRef:
        return ScriptValue(m_registry.object(n->slot));
    case Kind::NewObject:
        return newObject(n);
    case Kind::Member:
        return getMember(objectOf(eval(n->kids[0].get()), n), n, nullptr);
    case Kind::MethodCall: {
        QObject *object = objectOf(eval(n->kids[0].get()), n);
        const QList<ScriptValue> args = evalArgs(n, 1);
        return getMember(object, n, &args);
    }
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
    case Kind::ExceptionMessage:
        return m_handling.empty() ? ScriptValue(QString()) : ScriptValue(m_handling.back().message());
    case Kind::ClassRef:
        fail(n, QStringLiteral("Class '%1' cannot be used as a value").arg(n->name));
    default:
        fail(n, QStringLiteral("Expression expected"));
    }
}

ScriptValue ScriptInterpreter::evalBinary(const ScriptNode *n)
{
    switch (n->op) {
    case ScriptOperator::And:
    case ScriptOperator::Or: {
        ScriptValue left = eval(n->kids[0].get());
        if (left.type() == Type::Boolean) {
            const bool l = left.toBool();
            if (l == (n->op == ScriptOperator::Or))
                return ScriptValue(l);
            return ScriptValue(eval(n->kids[1].get()).toBool());
        }
        return ScriptOperators::binary(n->op, left, eval(n->kids[1].get()));
    }
    case ScriptOperator::InstanceOf: {
        const QObject *object = eval(n->kids[0].get()).toObject();
        return ScriptValue(object && object->metaObject()->inherits(m_registry.classAt(n->kids[1]->slot)));
    }
    default: {
        ScriptValue leftTemp, rightTemp;
        const ScriptValue &left = operand(n->kids[0].get(), leftTemp);
        const ScriptValue &right = operand(n->kids[1].get(), rightTemp);
        if (const qint64 *x = left.intPtr()) {
            if (const qint64 *y = right.intPtr()) {
                switch (n->op) {
                case ScriptOperator::Add: return ScriptValue(qint64(quint64(*x) + quint64(*y)));
                case ScriptOperator::Subtract: return ScriptValue(qint64(quint64(*x) - quint64(*y)));
                case ScriptOperator::Multiply: return ScriptValue(qint64(quint64(*x) * quint64(*y)));
                case ScriptOperator::Equal: return ScriptValue(*x == *y);
                case ScriptOperator::NotEqual: return ScriptValue(*x != *y);
                case ScriptOperator::Less: return ScriptValue(*x < *y);
                case ScriptOperator::Greater: return ScriptValue(*x > *y);
                case ScriptOperator::LessEqual: return ScriptValue(*x <= *y);
                case ScriptOperator::GreaterEqual: return ScriptValue(*x >= *y);
                default: break;
                }
            }
        }
        return ScriptOperators::binary(n->op, left, right);
    }
    }
}

const ScriptValue &ScriptInterpreter::operand(const ScriptNode *n, ScriptValue &temporary)
{
    switch (n->kind) {
    case Kind::Constant: return n->value;
    case Kind::LocalVar: return m_frame[n->slot];
    case Kind::GlobalVar: return m_globals[size_t(n->slot)];
    default: return temporary = eval(n);
    }
}

bool ScriptInterpreter::evalInSet(const ScriptNode *n)
{
    const ScriptValue value = eval(n->kids[0].get());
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
            const qint64 high = eval(element->kids[1].get()).toInt();
            for (qint64 i = eval(element->kids[0].get()).toInt(); i <= high; ++i)
                array->append(ScriptValue(i));
        } else {
            array->append(eval(element.get()));
        }
    }
    return ScriptValue(std::move(array));
}

ScriptValue ScriptInterpreter::evalIndex(const ScriptNode *n)
{
    const ScriptValue container = eval(n->kids[0].get());
    const qint64 index = eval(n->kids[1].get()).toInt();
    if (const QString *text = container.textPtr()) {
        if (index < 1 || index > text->size())
            fail(n, QStringLiteral("String index %1 out of range (1..%2)").arg(index).arg(text->size()));
        return ScriptValue(QString(text->at(index - 1)));
    }
    if (ScriptArray *array = container.toArray())
        return array->at(index);
    fail(n, QStringLiteral("%1 cannot be indexed").arg(ScriptValue::typeName(container.type())));
}

QList<ScriptValue> ScriptInterpreter::evalArgs(const ScriptNode *n, size_t from)
{
    QList<ScriptValue> args;
    args.reserve(qsizetype(n->kids.size() - from));
    for (size_t i = from; i < n->kids.size(); ++i)
        args.append(eval(n->kids[i].get()));
    return args;
}

ScriptValue ScriptInterpreter::callRoutine(const ScriptNode *n)
{
    const ScriptRoutine &routine = *m_program->routines[size_t(n->slot)];
    Frame frame(routine);
    const size_t count = n->kids.size();
    for (size_t i = 0; i < routine.params.size(); ++i) {
        const ScriptVariable &param = routine.params[i];
        store(frame[i], eval(i < count ? n->kids[i].get() : param.init.get()), param.type);
    }
    ScriptValue result = enter(routine, frame.data());
    for (size_t i = 0; i < count; ++i)
        if (routine.params[i].byRef)
            assign(n->kids[i].get(), std::move(frame[i]));
    return result;
}

ScriptValue ScriptInterpreter::callHost(const ScriptNode *n)
{
    const ScriptHostFunction &function = m_registry.function(n->slot);
    QList<ScriptValue> args = evalArgs(n, 0);
    ScriptValue result;
    try {
        result = function.body(args);
    } catch (const ScriptRuntimeError &) {
        throw;
    } catch (const std::exception &e) {
        fail(n, QString::fromUtf8(e.what()));
    }
    if (function.byRefArgs)
        for (qsizetype i = 0; i < args.size() && i < 32; ++i)
            if (function.byRefArgs & (1u << i))
                assign(n->kids[size_t(i)].get(), args[i]);
    return function.resultKind == Type::Empty ? result : result.convertedTo(function.resultKind);
}

ScriptValue ScriptInterpreter::newObject(const ScriptNode *n)
{
    QObject *object = m_binding.construct(m_registry.classAt(n->slot), evalArgs(n, 0));
    m_owned.emplace_back(object);
    return ScriptValue(object);
}

// ---- assignment

void ScriptInterpreter::assign(const ScriptNode *target, ScriptValue value)
{
    switch (target->kind) {
    case Kind::LocalVar:
        store(m_frame[target->slot], std::move(value), target->type);
        return;
    case Kind::GlobalVar:
        store(m_globals[size_t(target->slot)], std::move(value), target->type);
        return;
    case Kind::Index:
        assignIndex(target, value);
        return;
    case Kind::Member: {
        QObject *object = objectOf(eval(target->kids[0].get()), target);
        if (!trySetMember(object, target, value))
            fail(target, QStringLiteral("Cannot assign to '%1' of class %2").arg(target->name, QLatin1String(object->metaObject()->className())));
        return;
    }
    case Kind::WithMember:
        setWithMember(target, std::move(value));
        return;
    default:
        fail(target, QStringLiteral("Invalid assignment target"));
    }
}

void ScriptInterpreter::assignIndex(const ScriptNode *target, const ScriptValue &value)
{
    const ScriptNode *base = target->kids[0].get();
    const qint64 index = eval(target->kids[1].get()).toInt();
    if (base->kind == Kind::LocalVar || base->kind == Kind::GlobalVar) {
        if (QString *text = variable(base).textPtr()) {
            const QString character = value.toText();
            if (index < 1 || index > text->size())
                fail(target, QStringLiteral("String index %1 out of range (1..%2)").arg(index).arg(text->size()));
            if (character.size() != 1)
                fail(target, QStringLiteral("A single character expected"));
            (*text)[index - 1] = character.at(0);
            return;
        }
    }
    const ScriptValue container = eval(base);
    ScriptArray *array = container.toArray();
    if (!array)
        fail(target, QStringLiteral("%1 cannot be indexed").arg(ScriptValue::typeName(container.type())));
    array->set(index, value);
}

void ScriptInterpreter::addAssign(const ScriptNode *n)
{
    const ScriptValue addend = eval(n->kids[1].get());
    ScriptValue &slot = variable(n->kids[0].get());
    if (QString *text = slot.textPtr()) {
        if (const QString *other = addend.textPtr())
            text->append(*other);
        else
            text->append(addend.toText());
        return;
    }
    if (const qint64 *x = slot.intPtr())
        if (const qint64 *y = addend.intPtr()) {
            slot = ScriptValue(qint64(quint64(*x) + quint64(*y)));
            return;
        }
    store(slot, ScriptOperators::binary(ScriptOperator::Add, slot, addend), n->type);
}

// ---- objects

QObject *ScriptInterpreter::objectOf(const ScriptValue &value, const ScriptNode *n) const
{
    QObject *object = value.toObject();
    if (!object)
        fail(n, QStringLiteral("Access to a nil object ('%1')").arg(n->name));
    return object;
}

const ScriptObjectBinding::Member *ScriptInterpreter::memberOf(QObject *object, const ScriptNode *n)
{
    const QMetaObject *meta = object->metaObject();
    if (n->cachedClass != meta) {
        n->cachedMember = m_binding.member(meta, n->key);
        n->cachedClass = meta;
    }
    return static_cast<const ScriptObjectBinding::Member *>(n->cachedMember);
}

bool ScriptInterpreter::hasMember(QObject *object, const ScriptNode *n)
{
    return memberOf(object, n) || n->key == QLatin1String("classname") || n->key == QLatin1String("free")
        || (!(n->flags & 1) && ScriptObjectBinding::findChild(object, n->name));
}

ScriptValue ScriptInterpreter::getMember(QObject *object, const ScriptNode *n, const QList<ScriptValue> *args)
{
    const bool noArgs = !args || args->isEmpty();
    if (const ScriptObjectBinding::Member *member = memberOf(object, n)) {
        if (member->property < 0)
            return m_binding.invoke(object, *member, args ? *args : QList<ScriptValue>());
        ScriptValue value = m_binding.read(object, *member);
        if (noArgs)
            return value;
        if (args->size() == 1) {
            if (const QString *text = value.textPtr()) {
                const qint64 index = args->front().toInt();
                if (index < 1 || index > text->size())
                    fail(n, QStringLiteral("String index %1 out of range (1..%2)").arg(index).arg(text->size()));
                return ScriptValue(QString(text->at(index - 1)));
            }
            if (ScriptArray *array = value.toArray())
                return array->at(args->front().toInt());
        }
        fail(n, QStringLiteral("Property '%1' takes no arguments").arg(n->name));
    }
    if (noArgs && n->key == QLatin1String("classname"))
        return ScriptValue(QString::fromLatin1(object->metaObject()->className()));
    if (noArgs && n->key == QLatin1String("free")) {
        freeObject(object);
        return ScriptValue();
    }
    if (noArgs)
        if (QObject *child = ScriptObjectBinding::findChild(object, n->name))
            return ScriptValue(child);
    ScriptValue result;
    if (noArgs && m_registry.memberResolver() && m_registry.memberResolver()(object, n->name, result))
        return result;
    fail(n, QStringLiteral("Unknown member '%1' of class %2").arg(n->name, QLatin1String(object->metaObject()->className())));
}

bool ScriptInterpreter::trySetMember(QObject *object, const ScriptNode *n, const ScriptValue &value)
{
    const ScriptObjectBinding::Member *member = memberOf(object, n);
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

ScriptValue ScriptInterpreter::withMember(const ScriptNode *n)
{
    if (QObject *object = m_frame[n->slot].toObject()) {
        if (hasMember(object, n)) {
            const QList<ScriptValue> args = evalArgs(n, 1);
            return getMember(object, n, &args);
        }
        ScriptValue result;
        if (!(n->flags & 1) && m_registry.memberResolver() && m_registry.memberResolver()(object, n->name, result))
            return result;
    }
    if (n->kids[0])
        return eval(n->kids[0].get());
    fail(n, QStringLiteral("Undeclared identifier: '%1'").arg(n->name));
}

void ScriptInterpreter::setWithMember(const ScriptNode *n, ScriptValue value)
{
    QObject *object = m_frame[n->slot].toObject();
    if (object && memberOf(object, n) && trySetMember(object, n, value))
        return;
    if (n->kids[0]) {
        assign(n->kids[0].get(), std::move(value));
        return;
    }
    fail(n, QStringLiteral("Cannot assign to '%1'").arg(n->name));
}

bool ScriptInterpreter::disown(QObject *object)
{
    for (auto it = m_owned.begin(); it != m_owned.end(); ++it) {
        if (it->data() == object) {
            m_owned.erase(it);
            return true;
        }
    }
    return false;
}

void ScriptInterpreter::freeObject(QObject *object)
{
    if (disown(object))
        delete object;
}
