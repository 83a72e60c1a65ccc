#include "ScriptResolver.h"

#include "ScriptCompileError.h"
#include "ScriptRegistry.h"

using Kind = ScriptNodeKind;
using Type = ScriptValue::Type;

ScriptResolver::ScriptResolver(ScriptProgram &program, const ScriptRegistry &registry, ScriptDialect dialect)
    : m_program(program), m_registry(registry), m_dialect(dialect)
{
}

void ScriptResolver::fail(const ScriptNode &at, const QString &message)
{
    throw ScriptCompileError(message, at.line, at.column);
}

void ScriptResolver::resolve()
{
    declareRoutines();
    declareGlobals();
    for (const auto &routine : m_program.routines)
        if (routine->body && m_program.routineIndex.value(routine->key) >= 0)
            resolveRoutine(*routine, false);
    resolveRoutine(*m_program.main, true);
}

ScriptValue::Type ScriptResolver::typeOf(const QString &typeKey) const
{
    static const QHash<QString, Type> builtIn = {
        {QStringLiteral("integer"), Type::Integer}, {QStringLiteral("int64"), Type::Integer},
        {QStringLiteral("longint"), Type::Integer}, {QStringLiteral("cardinal"), Type::Integer},
        {QStringLiteral("longword"), Type::Integer}, {QStringLiteral("word"), Type::Integer},
        {QStringLiteral("byte"), Type::Integer}, {QStringLiteral("smallint"), Type::Integer},
        {QStringLiteral("shortint"), Type::Integer}, {QStringLiteral("uint64"), Type::Integer},
        {QStringLiteral("long"), Type::Integer}, {QStringLiteral("short"), Type::Integer},
        {QStringLiteral("double"), Type::Float}, {QStringLiteral("extended"), Type::Float},
        {QStringLiteral("real"), Type::Float}, {QStringLiteral("single"), Type::Float},
        {QStringLiteral("currency"), Type::Float}, {QStringLiteral("decimal"), Type::Float},
        {QStringLiteral("string"), Type::Text}, {QStringLiteral("ansistring"), Type::Text},
        {QStringLiteral("widestring"), Type::Text}, {QStringLiteral("unicodestring"), Type::Text},
        {QStringLiteral("shortstring"), Type::Text}, {QStringLiteral("char"), Type::Text},
        {QStringLiteral("widechar"), Type::Text}, {QStringLiteral("ansichar"), Type::Text},
        {QStringLiteral("boolean"), Type::Boolean}, {QStringLiteral("bool"), Type::Boolean},
        {QStringLiteral("tdatetime"), Type::DateTime}, {QStringLiteral("tdate"), Type::DateTime},
        {QStringLiteral("ttime"), Type::DateTime}, {QStringLiteral("date"), Type::DateTime},
        {QStringLiteral("tobject"), Type::Object}, {QStringLiteral("object"), Type::Object}};
    const auto it = builtIn.constFind(typeKey);
    if (it != builtIn.constEnd())
        return it.value();
    return m_registry.classIndex(typeKey) >= 0 ? Type::Object : Type::Empty;
}

void ScriptResolver::resolveType(ScriptVariable &variable) const
{
    if (variable.isArray) {
        variable.type = Type::Array;
        variable.elementType = typeOf(variable.elementKey);
    } else {
        variable.type = typeOf(variable.typeKey);
    }
}

void ScriptResolver::declareRoutines()
{
    for (int i = 0; i < int(m_program.routines.size()); ++i) {
        ScriptRoutine &routine = *m_program.routines[size_t(i)];
        const auto it = m_program.routineIndex.constFind(routine.key);
        if (it != m_program.routineIndex.constEnd()) {
            const ScriptRoutine &earlier = *m_program.routines[size_t(it.value())];
            if (earlier.body && routine.body)
                throw ScriptCompileError(QStringLiteral("Identifier redeclared: '%1'").arg(routine.name), routine.line, routine.column);
            if (!routine.body)
                continue;
        }
        m_program.routineIndex.insert(routine.key, i);
        routine.resultType = typeOf(routine.resultTypeKey);
        routine.requiredParams = 0;
        for (ScriptVariable &p : routine.params) {
            resolveType(p);
            if (!p.init)
                ++routine.requiredParams;
        }
    }
    for (int index : std::as_const(m_program.routineIndex)) {
        const ScriptRoutine &routine = *m_program.routines[size_t(index)];
        if (!routine.body)
            throw ScriptCompileError(QStringLiteral("Unsatisfied forward declaration: '%1'").arg(routine.name), routine.line,
                                     routine.column);
    }
}

void ScriptResolver::declareGlobals()
{
    Scope scope;
    scope.routine = m_program.main.get();
    m_scope = &scope;
    for (ScriptVariable &global : m_program.globals) {
        if (m_globalNames.contains(global.key) || m_program.routineIndex.contains(global.key))
            throw ScriptCompileError(QStringLiteral("Identifier redeclared: '%1'").arg(global.name), global.line, global.column);
        resolveType(global);
        if (global.init) {
            resolveExpr(global.init);
            if (global.isConst && global.init->kind != Kind::Constant && hasCalls(*global.init))
                fail(*global.init, QStringLiteral("Constant expression expected"));
        }
        const int slot = addGlobal(global.key, global.type, &global);
        if (global.isConst)
            m_constGlobals.insert(slot);
        if (global.init)
            m_program.globalInits.emplace_back(slot, global.init.get());
    }
    m_scope = nullptr;
}

int ScriptResolver::addGlobal(const QString &key, ScriptValue::Type type, const ScriptVariable *decl)
{
    const int slot = int(m_program.globalTypes.size());
    m_program.globalTypes.push_back(type);
    m_program.globalDecls.push_back(decl);
    m_globalNames.insert(key, slot);
    return slot;
}

int ScriptResolver::addSlot(const QString &key, ScriptValue::Type type, const ScriptVariable *decl)
{
    if (!key.isEmpty() && m_scope->names.contains(key))
        return -1;
    const int slot = int(m_scope->slotTypes.size());
    m_scope->slotTypes.push_back(type);
    m_scope->slotDecls.push_back(decl);
    if (!key.isEmpty())
        m_scope->names.insert(key, slot);
    return slot;
}

int ScriptResolver::hiddenSlot()
{
    return addSlot(QString(), Type::Empty, nullptr);
}

void ScriptResolver::resolveRoutine(ScriptRoutine &routine, bool isMain)
{
    Scope scope;
    scope.routine = &routine;
    scope.isMain = isMain;
    m_scope = &scope;
    for (ScriptVariable &p : routine.params) {
        if (addSlot(p.key, p.type, &p) < 0)
            throw ScriptCompileError(QStringLiteral("Identifier redeclared: '%1'").arg(p.name), p.line, p.column);
        if (p.init)
            resolveExpr(p.init);
    }
    if (routine.isFunction) {
        routine.resultSlot = addSlot(QString(), routine.resultType, nullptr);
        if (m_dialect == ScriptDialect::Pascal && !scope.names.contains(QStringLiteral("result")))
            scope.names.insert(QStringLiteral("result"), routine.resultSlot);
    }
    std::vector<ScriptNodePtr> initialisers;
    for (ScriptVariable &local : routine.locals) {
        resolveType(local);
        const int slot = addSlot(local.key, local.type, &local);
        if (slot < 0)
            throw ScriptCompileError(QStringLiteral("Identifier redeclared: '%1'").arg(local.name), local.line, local.column);
        if (local.isConst)
            scope.constSlots.insert(slot);
        if (local.init) {
            resolveExpr(local.init);
            auto assign = std::make_unique<ScriptNode>(Kind::Assign, local.line, local.column);
            auto target = std::make_unique<ScriptNode>(Kind::LocalVar, local.line, local.column);
            target->slot = slot;
            target->type = local.type;
            assign->type = local.type;
            assign->kids.push_back(std::move(target));
            assign->kids.push_back(local.init->clone());
            initialisers.push_back(std::move(assign));
        }
    }
    resolveStatement(routine.body);
    routine.body->kids.insert(routine.body->kids.begin(), std::make_move_iterator(initialisers.begin()),
                              std::make_move_iterator(initialisers.end()));
    routine.frameSize = int(scope.slotTypes.size());
    routine.frameTemplate.clear();
    for (int slot = 0; slot < routine.frameSize; ++slot) {
        const ScriptVariable *decl = scope.slotDecls[size_t(slot)];
        routine.frameTemplate.push_back(ScriptValue::defaultOf(scope.slotTypes[size_t(slot)]));
        if (decl && decl->isArray) {
            routine.arraySlots.push_back(slot);
            routine.arrayDecls.push_back(decl);
        }
    }
    m_scope = nullptr;
}

ScriptResolver::Lookup ScriptResolver::lookup(const QString &key) const
{
    Lookup found;
    if (m_scope) {
        const auto it = m_scope->names.constFind(key);
        if (it != m_scope->names.constEnd())
            return {NameKind::Local, it.value(), nullptr};
    }
    if (const auto it = m_globalNames.constFind(key); it != m_globalNames.constEnd())
        return {NameKind::Global, it.value(), nullptr};
    if (const auto it = m_program.routineIndex.constFind(key); it != m_program.routineIndex.constEnd())
        return {NameKind::Routine, it.value(), nullptr};
    if (const ScriptValue *value = m_registry.constant(key))
        return {NameKind::Constant, -1, value};
    if (const int index = m_registry.objectIndex(key); index >= 0)
        return {NameKind::Object, index, nullptr};
    if (key == QLatin1String("exceptionmessage"))
        return {NameKind::ExceptionMessage, -1, nullptr};
    if (const int index = m_registry.functionIndex(key); index >= 0)
        return {NameKind::Host, index, nullptr};
    if (const int index = m_registry.classIndex(key); index >= 0)
        return {NameKind::Class, index, nullptr};
    return found;
}

void ScriptResolver::checkArgumentCount(const ScriptNode &at, const QString &name, size_t count, int min, int max) const
{
    if (int(count) < min)
        fail(at, QStringLiteral("Not enough actual parameters for '%1'").arg(name));
    if (max >= 0 && int(count) > max)
        fail(at, QStringLiteral("Too many actual parameters for '%1'").arg(name));
}

ScriptNodePtr ScriptResolver::staticName(const ScriptNode &name, const Lookup &found, std::vector<ScriptNodePtr> args, bool called)
{
    auto make = [&](Kind kind, int slot) {
        auto n = std::make_unique<ScriptNode>(kind, name.line, name.column);
        n->slot = slot;
        n->name = name.name;
        n->key = name.key;
        return n;
    };
    switch (found.kind) {
    case NameKind::Local:
    case NameKind::Global: {
        ScriptNodePtr n = make(found.kind == NameKind::Local ? Kind::LocalVar : Kind::GlobalVar, found.index);
        n->type = found.kind == NameKind::Local ? m_scope->slotTypes[size_t(found.index)] : m_program.globalTypes[size_t(found.index)];
        for (ScriptNodePtr &arg : args) {
            ScriptNodePtr index = make(Kind::Index, -1);
            index->kids.push_back(std::move(n));
            index->kids.push_back(std::move(arg));
            n = std::move(index);
        }
        return n;
    }
    case NameKind::Routine: {
        const ScriptRoutine &routine = *m_program.routines[size_t(found.index)];
        checkArgumentCount(name, routine.name, args.size(), routine.requiredParams, int(routine.params.size()));
        ScriptNodePtr n = make(Kind::CallRoutine, found.index);
        n->kids = std::move(args);
        return n;
    }
    case NameKind::Host: {
        const ScriptHostFunction &function = m_registry.function(found.index);
        checkArgumentCount(name, function.name, args.size(), function.minArgs, function.maxArgs);
        ScriptNodePtr n = make(Kind::CallHost, found.index);
        n->kids = std::move(args);
        return n;
    }
    default:
        break;
    }
    if (called && !args.empty())
        fail(name, QStringLiteral("'%1' is not a routine").arg(name.name));
    switch (found.kind) {
    case NameKind::Constant: {
        ScriptNodePtr n = make(Kind::Constant, -1);
        n->value = *found.constant;
        return n;
    }
    case NameKind::Object: return make(Kind::ObjectRef, found.index);
    case NameKind::Class: return make(Kind::ClassRef, found.index);
    case NameKind::ExceptionMessage: return make(Kind::ExceptionMessage, -1);
    default: return nullptr;
    }
}

ScriptNodePtr ScriptResolver::wrapWith(ScriptNodePtr fallback, const ScriptNode &name, const std::vector<ScriptNodePtr> &args,
                                       bool called) const
{
    for (int slot : m_scope->withSlots) {
        auto n = std::make_unique<ScriptNode>(Kind::WithMember, name.line, name.column);
        n->slot = slot;
        n->name = name.name;
        n->key = name.key;
        n->flags = called ? 1 : 0;
        n->kids.push_back(std::move(fallback));
        for (const ScriptNodePtr &arg : args)
            n->kids.push_back(arg->clone());
        fallback = std::move(n);
    }
    return fallback;
}

bool ScriptResolver::hasCalls(const ScriptNode &n)
{
    switch (n.kind) {
    case Kind::CallRoutine:
    case Kind::CallHost:
    case Kind::MethodCall:
    case Kind::Member:
    case Kind::NewObject:
    case Kind::WithMember:
        return true;
    default:
        for (const ScriptNodePtr &k : n.kids)
            if (k && hasCalls(*k))
                return true;
        return false;
    }
}

void ScriptResolver::resolveArgs(ScriptNode &n, size_t from)
{
    for (size_t i = from; i < n.kids.size(); ++i)
        resolveExpr(n.kids[i]);
}

void ScriptResolver::resolveExpr(ScriptNodePtr &n)
{
    ScriptNode &node = *n;
    switch (node.kind) {
    case Kind::Name:
    case Kind::Call: {
        const bool called = node.kind == Kind::Call;
        const ScriptRoutine *current = m_scope->routine;
        if (!called && m_dialect == ScriptDialect::Basic && current->isFunction && node.key == current->key) {
            auto result = std::make_unique<ScriptNode>(Kind::LocalVar, node.line, node.column);
            result->slot = current->resultSlot;
            result->type = current->resultType;
            n = std::move(result);
            return;
        }
        const Lookup found = lookup(node.key);
        if (found.kind == NameKind::None && m_scope->withSlots.empty())
            fail(node, QStringLiteral("Undeclared identifier: '%1'").arg(node.name));
        std::vector<ScriptNodePtr> args = std::move(node.kids);
        for (size_t i = 0; i < args.size(); ++i) {
            bool byRef = false;
            if (found.kind == NameKind::Routine) {
                const ScriptRoutine &routine = *m_program.routines[size_t(found.index)];
                byRef = i < routine.params.size() && routine.params[i].byRef;
            } else if (found.kind == NameKind::Host) {
                byRef = i < 32 && (m_registry.function(found.index).byRefArgs & (1u << i));
            }
            if (byRef)
                resolveTarget(args[i]);
            else
                resolveExpr(args[i]);
        }
        const bool local = found.kind == NameKind::Local;
        if (m_scope->withSlots.empty() || local) {
            n = staticName(node, found, std::move(args), called);
            return;
        }
        std::vector<ScriptNodePtr> withArgs;
        for (const ScriptNodePtr &arg : args)
            withArgs.push_back(arg->clone());
        ScriptNodePtr fallback = found.kind == NameKind::None ? nullptr : staticName(node, found, std::move(args), called);
        n = wrapWith(std::move(fallback), node, withArgs, called);
        return;
    }
    case Kind::Member:
    case Kind::MethodCall:
        resolveExpr(node.kids[0]);
        resolveArgs(node, 1);
        if (node.kids[0]->kind == Kind::ClassRef) {
            if (node.key != QLatin1String("create"))
                fail(node, QStringLiteral("Only the constructor Create can be called on a class"));
            node.kind = Kind::NewObject;
            node.slot = node.kids[0]->slot;
            node.kids.erase(node.kids.begin());
        }
        return;
    case Kind::Unary:
        if (node.op == ScriptOperator::AddressOf) {
            const ScriptNode &target = *node.kids[0];
            if (target.kind != Kind::Name || lookup(target.key).kind != NameKind::Routine)
                fail(target, QStringLiteral("Routine name expected"));
            auto value = std::make_unique<ScriptNode>(Kind::Constant, node.line, node.column);
            value->value = ScriptValue(m_program.routines[size_t(lookup(target.key).index)]->name);
            n = std::move(value);
            return;
        }
        resolveExpr(node.kids[0]);
        return;
    case Kind::Binary:
        resolveExpr(node.kids[0]);
        resolveExpr(node.kids[1]);
        if (node.op == ScriptOperator::InstanceOf && node.kids[1]->kind != Kind::ClassRef)
            fail(*node.kids[1], QStringLiteral("Class name expected"));
        return;
    case Kind::Index:
    case Kind::InSet:
    case Kind::Range:
    case Kind::CaseIs:
    case Kind::ArrayLiteral:
        resolveArgs(node, 0);
        return;
    case Kind::Constant:
        return;
    default:
        fail(node, QStringLiteral("Expression expected"));
    }
}

void ScriptResolver::resolveTarget(ScriptNodePtr &n)
{
    ScriptNode &node = *n;
    const ScriptRoutine *current = m_scope->routine;
    if (node.kind == Kind::Name) {
        ScriptNodePtr target;
        if (current->isFunction && node.key == current->key) {
            target = std::make_unique<ScriptNode>(Kind::LocalVar, node.line, node.column);
            target->slot = current->resultSlot;
            target->type = current->resultType;
            n = std::move(target);
            return;
        }
        const Lookup found = lookup(node.key);
        if (found.kind == NameKind::Local || found.kind == NameKind::Global) {
            const bool isConst = found.kind == NameKind::Local ? m_scope->constSlots.contains(found.index)
                                                               : m_constGlobals.contains(found.index);
            if (isConst)
                fail(node, QStringLiteral("Cannot assign to constant '%1'").arg(node.name));
            target = staticName(node, found, {}, false);
            if (found.kind == NameKind::Local || m_scope->withSlots.empty()) {
                n = std::move(target);
                return;
            }
        } else if (found.kind == NameKind::None && m_scope->withSlots.empty()) {
            const int slot = m_scope->isMain ? addGlobal(node.key, Type::Empty, nullptr) : addSlot(node.key, Type::Empty, nullptr);
            target = std::make_unique<ScriptNode>(m_scope->isMain ? Kind::GlobalVar : Kind::LocalVar, node.line, node.column);
            target->slot = slot;
            n = std::move(target);
            return;
        } else if (m_scope->withSlots.empty()) {
            fail(node, QStringLiteral("Cannot assign to '%1'").arg(node.name));
        }
        n = wrapWith(std::move(target), node, {}, false);
        return;
    }
    switch (node.kind) {
    case Kind::Call: {
        const Lookup found = lookup(node.key);
        if (found.kind != NameKind::Local && found.kind != NameKind::Global)
            fail(node, QStringLiteral("Cannot assign to '%1'").arg(node.name));
        resolveArgs(node, 0);
        n = staticName(node, found, std::move(node.kids), true);
        return;
    }
    case Kind::Index:
    case Kind::Member:
        resolveArgs(node, 0);
        return;
    default:
        fail(node, QStringLiteral("Invalid assignment target"));
    }
}

void ScriptResolver::resolveAssign(ScriptNode &n)
{
    resolveTarget(n.kids[0]);
    ScriptNode &target = *n.kids[0];
    ScriptNodePtr &value = n.kids[1];
    if (target.kind == Kind::Member && m_registry.eventAdapter(target.key) && value->kind == Kind::Name
        && lookup(value->key).kind == NameKind::Routine) {
        auto routineName = std::make_unique<ScriptNode>(Kind::Constant, value->line, value->column);
        routineName->value = ScriptValue(m_program.routines[size_t(lookup(value->key).index)]->name);
        value = std::move(routineName);
    } else {
        resolveExpr(value);
    }
    n.type = target.type;
    const bool variable = target.kind == Kind::LocalVar || target.kind == Kind::GlobalVar;
    if (variable && value->kind == Kind::Binary && value->op == ScriptOperator::Add && value->kids[0]->kind == target.kind
        && value->kids[0]->slot == target.slot && !hasCalls(*value->kids[1])) {
        n.kind = Kind::AddAssign;
        ScriptNodePtr addend = std::move(value->kids[1]);
        value = std::move(addend);
    }
}

void ScriptResolver::resolveHandler(ScriptNode &handler)
{
    if (!(handler.flags & 1)) {
        resolveStatement(handler.kids[0]);
        return;
    }
    const QString key = handler.name.toLower();
    const auto previous = m_scope->names.constFind(key);
    const int shadowed = previous == m_scope->names.constEnd() ? -1 : previous.value();
    handler.slot = hiddenSlot();
    m_scope->names.insert(key, handler.slot);
    resolveStatement(handler.kids[0]);
    if (shadowed >= 0)
        m_scope->names.insert(key, shadowed);
    else
        m_scope->names.remove(key);
}

void ScriptResolver::resolveStatement(ScriptNodePtr &n)
{
    if (!n)
        return;
    ScriptNode &node = *n;
    switch (node.kind) {
    case Kind::Block:
        for (ScriptNodePtr &k : node.kids)
            resolveStatement(k);
        return;
    case Kind::Assign:
        resolveAssign(node);
        return;
    case Kind::ExprStatement: {
        resolveExpr(node.kids[0]);
        const Kind k = node.kids[0]->kind;
        if (k != Kind::CallRoutine && k != Kind::CallHost && k != Kind::Member && k != Kind::MethodCall
            && k != Kind::WithMember && k != Kind::NewObject)
            fail(node, QStringLiteral("Statement expected"));
        return;
    }
    case Kind::If:
        resolveExpr(node.kids[0]);
        resolveStatement(node.kids[1]);
        resolveStatement(node.kids[2]);
        return;
    case Kind::Loop:
        if (node.kids[0])
            resolveExpr(node.kids[0]);
        if (node.kids[2])
            resolveExpr(node.kids[2]);
        ++m_scope->loopDepth;
        resolveStatement(node.kids[1]);
        --m_scope->loopDepth;
        return;
    case Kind::For:
        resolveTarget(node.kids[0]);
        if (node.kids[0]->kind != Kind::LocalVar && node.kids[0]->kind != Kind::GlobalVar)
            fail(node, QStringLiteral("For loop control variable must be a simple variable"));
        resolveExpr(node.kids[1]);
        resolveExpr(node.kids[2]);
        if (node.kids[3])
            resolveExpr(node.kids[3]);
        ++m_scope->loopDepth;
        resolveStatement(node.kids[4]);
        --m_scope->loopDepth;
        return;
    case Kind::Case:
        resolveExpr(node.kids[0]);
        for (size_t i = 1; i < node.kids.size(); ++i) {
            ScriptNode &branch = *node.kids[i];
            for (size_t j = 0; j + 1 < branch.kids.size(); ++j)
                resolveExpr(branch.kids[j]);
            resolveStatement(branch.kids.back());
        }
        return;
    case Kind::TryExcept:
        resolveStatement(node.kids[0]);
        for (size_t i = 1; i < node.kids.size(); ++i)
            resolveHandler(*node.kids[i]);
        return;
    case Kind::TryFinally:
        resolveStatement(node.kids[0]);
        resolveStatement(node.kids[1]);
        return;
    case Kind::Raise:
        if (!node.kids.empty())
            resolveExpr(node.kids[0]);
        return;
    case Kind::Exit:
        if (!node.kids.empty()) {
            if (m_scope->routine->resultSlot < 0)
                fail(node, QStringLiteral("A procedure cannot return a value"));
            resolveExpr(node.kids[0]);
            node.slot = m_scope->routine->resultSlot;
            node.type = m_scope->routine->resultType;
        }
        return;
    case Kind::Break:
    case Kind::Continue:
        if (m_scope->loopDepth == 0)
            fail(node, QStringLiteral("BREAK or CONTINUE outside of a loop"));
        return;
    case Kind::With:
        resolveExpr(node.kids[0]);
        node.slot = hiddenSlot();
        m_scope->withSlots.push_back(node.slot);
        resolveStatement(node.kids[1]);
        m_scope->withSlots.pop_back();
        return;
    default:
        fail(node, QStringLiteral("Statement expected"));
    }
}
