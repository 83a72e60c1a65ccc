/*
 * Binds every name in a parsed script program to a frame slot, global, constant, routine, host
 * function, registered object or class, and rewrites syntax nodes into resolved node kinds in
 * place. resolve() fills the top-level routine index and checks forward declarations, then
 * declares global types and variables, then resolves each top-level routine and finally the main
 * program. Each routine gets a stack-allocated Scope chained through outer; m_scope always points
 * at the innermost one and is restored when a routine is done. Declared types are built from type
 * syntax by typeOf, and named types are found through scopes, global types, a built-in table and
 * the registry's classes. Every error is thrown as a ScriptCompileError carrying the offending
 * node's line and column.
 */
#include "ScriptResolver.h"

#include "ScriptArray.h"
#include "ScriptCompileError.h"
#include "ScriptMessages.h"
#include "ScriptRegistry.h"
#include "ScriptStackLimit.h"

#include <limits>

using Kind = ScriptNodeKind;
using Type = ScriptValue::Type;

namespace {

// Pairs a value category with an integer width. Non-integer entries carry Int64, which
// ordinalRange never reads for them because it tests the category first.
struct BuiltInType {
    Type value;
    ScriptIntKind intKind;
};

// Keys are lower-case, so callers must look up lower-cased names. The table is a function-local
// static, built on first use and shared by every resolver.
const QHash<QString, BuiltInType> &builtInTypes()
{
    static const QHash<QString, BuiltInType> types = {
        {QStringLiteral("integer"), {Type::Integer, ScriptIntKind::Int32}},
        {QStringLiteral("longint"), {Type::Integer, ScriptIntKind::Int32}},
        {QStringLiteral("long"), {Type::Integer, ScriptIntKind::Int32}},
        {QStringLiteral("cardinal"), {Type::Integer, ScriptIntKind::UInt32}},
        {QStringLiteral("longword"), {Type::Integer, ScriptIntKind::UInt32}},
        {QStringLiteral("dword"), {Type::Integer, ScriptIntKind::UInt32}},
        {QStringLiteral("smallint"), {Type::Integer, ScriptIntKind::Int16}},
        {QStringLiteral("short"), {Type::Integer, ScriptIntKind::Int16}},
        {QStringLiteral("word"), {Type::Integer, ScriptIntKind::UInt16}},
        {QStringLiteral("shortint"), {Type::Integer, ScriptIntKind::Int8}},
        {QStringLiteral("byte"), {Type::Integer, ScriptIntKind::UInt8}},
        {QStringLiteral("int64"), {Type::Integer, ScriptIntKind::Int64}},
        {QStringLiteral("uint64"), {Type::Integer, ScriptIntKind::Int64}},
        {QStringLiteral("nativeint"), {Type::Integer, ScriptIntKind::Int64}},
        {QStringLiteral("double"), {Type::Float, ScriptIntKind::Int64}},
        {QStringLiteral("extended"), {Type::Float, ScriptIntKind::Int64}},
        {QStringLiteral("real"), {Type::Float, ScriptIntKind::Int64}},
        {QStringLiteral("single"), {Type::Float, ScriptIntKind::Int64}},
        {QStringLiteral("currency"), {Type::Float, ScriptIntKind::Int64}},
        {QStringLiteral("decimal"), {Type::Float, ScriptIntKind::Int64}},
        {QStringLiteral("string"), {Type::Text, ScriptIntKind::Int64}},
        {QStringLiteral("ansistring"), {Type::Text, ScriptIntKind::Int64}},
        {QStringLiteral("widestring"), {Type::Text, ScriptIntKind::Int64}},
        {QStringLiteral("unicodestring"), {Type::Text, ScriptIntKind::Int64}},
        {QStringLiteral("shortstring"), {Type::Text, ScriptIntKind::Int64}},
        {QStringLiteral("char"), {Type::Text, ScriptIntKind::Int64}},
        {QStringLiteral("widechar"), {Type::Text, ScriptIntKind::Int64}},
        {QStringLiteral("ansichar"), {Type::Text, ScriptIntKind::Int64}},
        {QStringLiteral("boolean"), {Type::Boolean, ScriptIntKind::Int64}},
        {QStringLiteral("bool"), {Type::Boolean, ScriptIntKind::Int64}},
        {QStringLiteral("tdatetime"), {Type::DateTime, ScriptIntKind::Int64}},
        {QStringLiteral("tdate"), {Type::DateTime, ScriptIntKind::Int64}},
        {QStringLiteral("ttime"), {Type::DateTime, ScriptIntKind::Int64}},
        {QStringLiteral("date"), {Type::DateTime, ScriptIntKind::Int64}},
        {QStringLiteral("tobject"), {Type::Object, ScriptIntKind::Int64}},
        {QStringLiteral("object"), {Type::Object, ScriptIntKind::Int64}},
        {QStringLiteral("variant"), {Type::Empty, ScriptIntKind::Int64}},
        {QStringLiteral("olevariant"), {Type::Empty, ScriptIntKind::Int64}},
    };
    return types;
}

// Character types share Type::Text with strings, so only the type's key can tell them apart.
// High/Low and conversions rely on this.
bool isCharType(const QString &key)
{
    return key == QLatin1String("char") || key == QLatin1String("widechar") || key == QLatin1String("ansichar");
}

// The range of an ordinal type: integers of each width, booleans, characters, enumerations, subranges.
bool ordinalRange(const ScriptType &type, const QString &key, qint64 &low, qint64 &high)
{
    // Explicit bounds, as typeOf sets them for enumerations and subranges, take precedence over
    // the width-based ranges below. An empty enumeration gets high -1 below low 0, so it fails
    // this test and falls through.
    if (type.ordinalHigh >= type.ordinalLow) {
        low = type.ordinalLow;
        high = type.ordinalHigh;
        return true;
    }
    // The index range of a static array runs from low to low+count-1, summed in unsigned
    // arithmetic so the addition wraps instead of overflowing a signed value; low 1 with count 10
    // gives 1..10.
    if (type.value == Type::Array && type.isStatic) {
        low = type.low;
        high = qint64(quint64(type.low) + quint64(type.count) - 1);
        return true;
    }
    if (type.value == Type::Boolean) {
        low = 0;
        high = 1;
        return true;
    }
    // A character is one UTF-16 code unit, hence 0..0xFFFF.
    if (isCharType(key)) {
        low = 0;
        high = 0xFFFF;
        return true;
    }
    if (type.value != Type::Integer)
        return false;
    // Int64 and any other kind fall to the default and take the full qint64 range.
    switch (type.intKind) {
    case ScriptIntKind::Int32: low = std::numeric_limits<qint32>::min(); high = std::numeric_limits<qint32>::max(); break;
    case ScriptIntKind::UInt32: low = 0; high = std::numeric_limits<quint32>::max(); break;
    case ScriptIntKind::Int16: low = std::numeric_limits<qint16>::min(); high = std::numeric_limits<qint16>::max(); break;
    case ScriptIntKind::UInt16: low = 0; high = std::numeric_limits<quint16>::max(); break;
    case ScriptIntKind::Int8: low = std::numeric_limits<qint8>::min(); high = std::numeric_limits<qint8>::max(); break;
    case ScriptIntKind::UInt8: low = 0; high = std::numeric_limits<quint8>::max(); break;
    default: low = std::numeric_limits<qint64>::min(); high = std::numeric_limits<qint64>::max(); break;
    }
    return true;
}

} // namespace

// Only references are kept, so the program and the registry must outlive the resolver.
ScriptResolver::ScriptResolver(ScriptProgram &program, const ScriptRegistry &registry, ScriptDialect dialect)
    : m_program(program), m_registry(registry), m_dialect(dialect)
{
}

// Never returns; callers continue after fail() on the assumption that control does not come back.
void ScriptResolver::fail(const ScriptNode &at, const QString &message)
{
    throw ScriptCompileError(message, at.line, at.column);
}

void ScriptResolver::resolve()
{
    // Routines are indexed before globals, because declareGlobals rejects a global whose name is
    // already a top-level routine.
    declareRoutines();
    declareGlobals();
    // Nested routines (level above zero) are skipped here and resolved by their parent's
    // resolveRoutine. Only a top-level routine with a body that is the very entry the index holds
    // for its key is resolved, so bodiless forward declarations are never entered.
    for (const auto &routine : m_program.routines)
        if (routine->level == 0 && routine->body && m_program.routineIndex.value(routine->key, -1) >= 0
            && m_program.routines[size_t(m_program.routineIndex.value(routine->key))].get() == routine.get())
            resolveRoutine(*routine, false, nullptr);
    // Main runs last, with isMain set, so its types and enumerations go to the global tables and
    // its implicit variables become globals.
    resolveRoutine(*m_program.main, true, nullptr);
}

// Inner scopes shadow outer ones, which shadow global types, which shadow built-in names, which
// shadow registry classes. Returns null for an unknown name; typeOf turns that into a variant.
std::shared_ptr<const ScriptType> ScriptResolver::namedType(const QString &key) const
{
    for (const Scope *scope = m_scope; scope; scope = scope->outer)
        if (const auto it = scope->types.constFind(key); it != scope->types.constEnd())
            return it.value();
    if (const auto it = m_globalTypes.constFind(key); it != m_globalTypes.constEnd())
        return it.value();
    // Built once from builtInTypes(), with one shared immutable ScriptType per key, so
    // declareTypes copies a type before naming it.
    static QHash<QString, std::shared_ptr<const ScriptType>> builtIn = [] {
        QHash<QString, std::shared_ptr<const ScriptType>> types;
        for (auto it = builtInTypes().constBegin(); it != builtInTypes().constEnd(); ++it) {
            auto type = std::make_shared<ScriptType>();
            type->name = it.key();
            type->value = it.value().value;
            type->intKind = it.value().intKind;
            types.insert(it.key(), type);
        }
        return types;
    }();
    if (const auto it = builtIn.constFind(key); it != builtIn.constEnd())
        return it.value();
    // A registry class becomes a fresh Object type on each call, named by the key as looked up.
    if (m_registry.classIndex(key) >= 0) {
        auto type = std::make_shared<ScriptType>();
        type->name = key;
        type->value = Type::Object;
        return type;
    }
    return nullptr;
}

// A missing syntax (an untyped declaration) and an unknown type name both yield the variant type
// instead of an error.
std::shared_ptr<const ScriptType> ScriptResolver::typeOf(const std::shared_ptr<ScriptTypeSyntax> &syntax)
{
    if (!syntax)
        return ScriptType::variant();
    switch (syntax->kind) {
    case ScriptTypeSyntax::Kind::Named: {
        const std::shared_ptr<const ScriptType> type = namedType(syntax->key);
        return type ? type : ScriptType::variant();
    }
    case ScriptTypeSyntax::Kind::Array: {
        // Dimensions are built from the last to the first, so each new array wraps the previous
        // one as its element. For [1..2, 1..3] of T the inner array has count 3 and element T, the
        // outer has count 2 and element the inner one, and elements ends at 6.
        std::shared_ptr<const ScriptType> element = typeOf(syntax->element);
        // Running product of all static dimension counts, checked after each step; dynamic
        // dimensions add no count and leave it unchanged.
        qint64 elements = 1;
        for (auto it = syntax->dimensions.rbegin(); it != syntax->dimensions.rend(); ++it) {
            auto array = std::make_shared<ScriptType>();
            array->value = Type::Array;
            array->isStatic = it->isStatic;
            array->low = it->low;
            array->element = element;
            if (it->isStatic) {
                // In unsigned arithmetic: bounds near the ends of the 64-bit range do not overflow.
                const quint64 span = quint64(it->high) - quint64(it->low);
                // A span at or above kMaxCount would give a count above kMaxCount. When high is
                // below low the unsigned difference wraps to a huge value, so reversed bounds are
                // rejected here as well.
                if (span >= quint64(ScriptArray::kMaxCount))
                    throw ScriptCompileError(ScriptMessages::tr("Array too large"), syntax->line, syntax->column);
                // Bounds 0..9 give span 9 and count 10.
                array->count = qint64(span) + 1;
                elements *= array->count;
                if (elements > ScriptArray::kMaxCount)
                    throw ScriptCompileError(ScriptMessages::tr("Array too large"), syntax->line, syntax->column);
            }
            element = array;
        }
        return element;
    }
    // Field names keep their spelling in fieldNames, while fieldIndex is keyed lower-case by
    // position. A repeated field name overwrites the earlier index entry but stays twice in
    // fieldNames. The record's name stays empty unless declareTypes sets it.
    case ScriptTypeSyntax::Kind::Record: {
        auto record = std::make_shared<ScriptRecordType>();
        for (const ScriptTypeSyntax::Field &field : syntax->fields) {
            record->fieldIndex.insert(field.name.toLower(), int(record->fieldNames.size()));
            record->fieldNames.push_back(field.name);
            record->fieldTypes.push_back(typeOf(field.type));
        }
        auto type = std::make_shared<ScriptType>();
        type->value = Type::Record;
        type->record = record;
        return type;
    }
    case ScriptTypeSyntax::Kind::Enumeration: {
        // Enumeration names become integer constants numbered from zero, placed in the current
        // routine's constants, or in the global constants at top level and in main.
        QHash<QString, ScriptValue> &constants = m_scope && !m_scope->isMain ? m_scope->constants : m_globalConstants;
        // For (Red, Green, Blue) this defines red=0, green=1, blue=2 under lower-case keys; a
        // later duplicate name overwrites the earlier value.
        for (qsizetype i = 0; i < syntax->names.size(); ++i)
            constants.insert(syntax->names[i].toLower(), ScriptValue(qint64(i)));
        auto type = std::make_shared<ScriptType>();
        type->value = Type::Integer;
        type->ordinalLow = 0;
        // The range is 0..n-1, which High and Low report for a named enumeration type.
        type->ordinalHigh = syntax->names.size() - 1;
        return type;
    }
    // The bounds are stored as written; when high is below low, ordinalRange does not treat them
    // as an explicit range.
    case ScriptTypeSyntax::Kind::Subrange: {
        auto type = std::make_shared<ScriptType>();
        type->value = Type::Integer;
        type->ordinalLow = syntax->low;
        type->ordinalHigh = syntax->high;
        return type;
    }
    }
    // Reached only for a syntax kind the switch does not list.
    return ScriptType::variant();
}

// Types are declared in order, so a declaration sees only the types declared before it. The target
// table is the routine's own when inside a non-main routine, else the global one.
void ScriptResolver::declareTypes(std::vector<ScriptVariable> &types)
{
    QHash<QString, std::shared_ptr<const ScriptType>> &into = m_scope && !m_scope->isMain ? m_scope->types : m_globalTypes;
    for (ScriptVariable &declared : types) {
        // Copies the result before naming it, because typeOf may return a shared instance such as
        // the cached built-in Integer; renaming that would rename the built-in for everyone.
        auto type = std::make_shared<ScriptType>(*typeOf(declared.syntax));
        type->name = declared.name;
        if (type->record) {
            // The record part is copied too, so an alias of a record type gets its own name
            // without renaming the aliased record.
            auto record = std::make_shared<ScriptRecordType>(*type->record);
            record->name = declared.name;
            type->record = record;
        }
        declared.type = type;
        into.insert(declared.key, type);
    }
}

// Records how many parameters lack a default (required arguments) and whether any is by reference,
// for every routine including nested ones, then builds the top-level name index.
void ScriptResolver::declareRoutines()
{
    for (int i = 0; i < int(m_program.routines.size()); ++i) {
        ScriptRoutine &routine = *m_program.routines[size_t(i)];
        routine.requiredParams = 0;
        routine.hasVarParams = false;
        for (const ScriptVariable &p : routine.params) {
            if (!p.init)
                ++routine.requiredParams;
            routine.hasVarParams = routine.hasVarParams || p.byRef;
        }
        // Nested routines are not indexed globally; their parent's scope makes them visible.
        if (routine.level > 0)
            continue;
        const auto it = m_program.routineIndex.constFind(routine.key);
        // Traced cases for one key: forward then body indexes the body; body then forward keeps
        // the body; two bodies throw; two forwards keep the first, which the check below then
        // rejects.
        if (it != m_program.routineIndex.constEnd()) {
            const ScriptRoutine &earlier = *m_program.routines[size_t(it.value())];
            if (earlier.body && routine.body)
                throw ScriptCompileError(ScriptMessages::tr("Identifier redeclared: '%1'").arg(routine.name), routine.line, routine.column);
            if (!routine.body)
                continue;
        }
        m_program.routineIndex.insert(routine.key, i);
    }
    // Any index entry still without a body is a forward declaration that was never completed.
    for (int index : std::as_const(m_program.routineIndex)) {
        const ScriptRoutine &routine = *m_program.routines[size_t(index)];
        if (!routine.body)
            throw ScriptCompileError(ScriptMessages::tr("Unsatisfied forward declaration: '%1'").arg(routine.name), routine.line,
                                     routine.column);
    }
}

void ScriptResolver::declareGlobals()
{
    // With no scope, declareTypes and enumeration types write to the global tables.
    m_scope = nullptr;
    declareTypes(m_program.types);
    for (ScriptVariable &global : m_program.globals) {
        // Globals must differ from each other and from top-level routine names.
        if (m_globalNames.contains(global.key) || m_program.routineIndex.contains(global.key))
            throw ScriptCompileError(ScriptMessages::tr("Identifier redeclared: '%1'").arg(global.name), global.line, global.column);
        global.type = typeOf(global.syntax);
        const int slot = addGlobal(global.key, global.type);
        if (global.isConst)
            m_constGlobals.insert(slot);
        if (global.init) {
            // The initialiser is resolved inside a throwaway main-flagged scope, because name
            // resolution reads m_scope->routine. Anything added to that scope is discarded when it
            // goes out of scope, and m_scope is cleared first.
            Scope scope;
            scope.routine = m_program.main.get();
            scope.isMain = true;
            m_scope = &scope;
            resolveExpr(global.init);
            m_scope = nullptr;
            // A constant whose initialiser contains a routine or host call, member access, object
            // creation or with-member is rejected; a plain Constant node passes at once.
            if (global.isConst && global.init->kind != Kind::Constant && hasCalls(*global.init))
                fail(*global.init, ScriptMessages::tr("Constant expression expected"));
            global.init = typedValue(std::move(global.init), global.type);
            // Stores the slot with a raw pointer into global.init, so the global must keep owning
            // that node for as long as globalInits is used.
            m_program.globalInits.emplace_back(slot, global.init.get());
        }
    }
}

// Slots are positions in program.globalTypes. The name mapping is overwritten without a check;
// callers test for duplicates first.
int ScriptResolver::addGlobal(const QString &key, const std::shared_ptr<const ScriptType> &type)
{
    const int slot = int(m_program.globalTypes.size());
    m_program.globalTypes.push_back(type);
    m_globalNames.insert(key, slot);
    return slot;
}

// Needs a current scope. Returns -1 when the name is already in this scope (outer scopes are not
// checked, so shadowing is allowed). An empty key makes an unnamed slot that never enters names
// and so never clashes.
int ScriptResolver::addSlot(const QString &key, const std::shared_ptr<const ScriptType> &type)
{
    if (!key.isEmpty() && m_scope->names.contains(key))
        return -1;
    const int slot = int(m_scope->slotTypes.size());
    m_scope->slotTypes.push_back(type);
    if (!key.isEmpty())
        m_scope->names.insert(key, slot);
    return slot;
}

// Used for values the code must hold but the script cannot name by itself, such as with-objects
// and exception variables.
int ScriptResolver::hiddenSlot()
{
    return addSlot(QString(), ScriptType::variant());
}

// Wraps an array or record literal in a TypedValue carrying the declared type, but only when the
// literal's shape matches the type's category; any other value, a mismatch or a null initialiser
// comes back unchanged.
ScriptNodePtr ScriptResolver::typedValue(ScriptNodePtr init, const std::shared_ptr<const ScriptType> &type) const
{
    if (!init || (init->kind != Kind::ArrayLiteral && init->kind != Kind::RecordLiteral))
        return init;
    if ((init->kind == Kind::ArrayLiteral && type->value != Type::Array)
        || (init->kind == Kind::RecordLiteral && type->value != Type::Record))
        return init;
    auto typed = std::make_unique<ScriptNode>(Kind::TypedValue, init->line, init->column);
    typed->declared = type;
    typed->add(std::move(init));
    return typed;
}

// Only statements directly in the routine body are scanned, and each label maps to its position
// there. This runs before the body is resolved so that an On Error can name a label that appears
// later.
void ScriptResolver::collectLabels(const ScriptRoutine &routine)
{
    const std::vector<ScriptNodePtr> &statements = routine.body->kids;
    for (int i = 0; i < int(statements.size()); ++i) {
        const ScriptNode &statement = *statements[size_t(i)];
        if (statement.kind != Kind::Label)
            continue;
        if (m_scope->labels.contains(statement.key))
            fail(statement, ScriptMessages::tr("Label redeclared: '%1'").arg(statement.name));
        m_scope->labels.insert(statement.key, i);
    }
}

// Slots are assigned in a fixed order: parameters first so slot i is parameter i, then the unnamed
// result slot, then locals, then any hidden or implicit slots made while resolving the body. For
// function f(a, b) with one local: a is 0, b is 1, the result is 2, the local is 3.
void ScriptResolver::resolveRoutine(ScriptRoutine &routine, bool isMain, Scope *outer)
{
    Scope scope;
    scope.outer = outer;
    scope.routine = &routine;
    scope.isMain = isMain;
    m_scope = &scope;
    declareTypes(routine.types);
    // Even a procedure has a result type (variant when no syntax is given); only functions get a
    // result slot.
    routine.result = typeOf(routine.resultSyntax);
    routine.resultType = routine.result->value;
    routine.resultIntKind = routine.result->intKind;
    for (ScriptVariable &p : routine.params) {
        p.type = typeOf(p.syntax);
        if (addSlot(p.key, p.type) < 0)
            throw ScriptCompileError(ScriptMessages::tr("Identifier redeclared: '%1'").arg(p.name), p.line, p.column);
        // A default value is resolved in this routine's scope, after the parameter's own slot
        // exists.
        if (p.init)
            resolveExpr(p.init);
    }
    if (routine.isFunction) {
        routine.resultSlot = addSlot(QString(), routine.result);
        // Pascal lets the body use Result for the function value unless a parameter is already
        // called result; Basic uses the function's own name instead, through resultOf.
        if (m_dialect == ScriptDialect::Pascal && !scope.names.contains(QStringLiteral("result")))
            scope.names.insert(QStringLiteral("result"), routine.resultSlot);
    }
    // Local initialisers become assignments held aside and prepended to the body once it is
    // resolved, so they run before the first statement. Their value is already resolved and the
    // target built directly, so they are not resolved a second time; the clone leaves local.init
    // in place.
    std::vector<ScriptNodePtr> initialisers;
    for (ScriptVariable &local : routine.locals) {
        local.type = typeOf(local.syntax);
        const int slot = addSlot(local.key, local.type);
        if (slot < 0)
            throw ScriptCompileError(ScriptMessages::tr("Identifier redeclared: '%1'").arg(local.name), local.line, local.column);
        if (local.isConst)
            scope.constSlots.insert(slot);
        if (local.init) {
            resolveExpr(local.init);
            auto assign = std::make_unique<ScriptNode>(Kind::Assign, local.line, local.column);
            auto target = std::make_unique<ScriptNode>(Kind::LocalVar, local.line, local.column);
            target->slot = slot;
            target->type = local.type->value;
            target->intKind = local.type->intKind;
            assign->type = target->type;
            assign->intKind = target->intKind;
            assign->add(std::move(target));
            assign->add(typedValue(local.init->clone(), local.type));
            initialisers.push_back(std::move(assign));
        }
    }
    // All nested routines are registered before any is resolved, so siblings can call each other
    // in either order. A nested name may not repeat a parameter, local or another nested routine.
    for (int index : routine.nested) {
        ScriptRoutine &nested = *m_program.routines[size_t(index)];
        if (scope.routines.contains(nested.key) || scope.names.contains(nested.key))
            throw ScriptCompileError(ScriptMessages::tr("Identifier redeclared: '%1'").arg(nested.name), nested.line, nested.column);
        scope.routines.insert(nested.key, index);
    }
    for (int index : routine.nested) {
        // Each nested routine is resolved with this scope as its outer, so its references to this
        // frame count one hop.
        resolveRoutine(*m_program.routines[size_t(index)], false, &scope);
        m_scope = &scope;
    }
    // Labels must be known before the body so that On Error GoTo can be checked.
    collectLabels(routine);
    resolveStatement(routine.body);
    // handlesErrors is set while an On Error statement is resolved, so the marking can only follow
    // the body's resolution.
    if (routine.handlesErrors)
        markErrorHandling(*routine.body);
    // Inserted after resolveStatement; the Block case never collapses a routine body, so it is
    // still a block here.
    routine.body->kids.insert(routine.body->kids.begin(), std::make_move_iterator(initialisers.begin()),
                              std::make_move_iterator(initialisers.end()));
    // Counts every slot, including those added while resolving the body (implicit variables,
    // with-objects, exception variables).
    routine.frameSize = int(scope.slotTypes.size());
    routine.frameTemplate.clear();
    routine.freshSlots.clear();
    routine.trivialFrame = true;
    // Builds one default value per slot and lists the slots whose type asks for a fresh value. The
    // frame counts as trivial only when no slot is text, object, array or record.
    for (int slot = 0; slot < routine.frameSize; ++slot) {
        const std::shared_ptr<const ScriptType> &type = scope.slotTypes[size_t(slot)];
        routine.frameTemplate.push_back(ScriptValue::defaultOf(type->value));
        if (type->needsFreshValue())
            routine.freshSlots.emplace_back(slot, type);
        const Type value = type->value;
        routine.trivialFrame = routine.trivialFrame && value != Type::Text && value != Type::Object && value != Type::Array
                               && value != Type::Record;
    }
    routine.paramInfo.clear();
    for (const ScriptVariable &p : routine.params)
        routine.paramInfo.push_back({p.valueType(), p.intKind(), p.init.get(), p.byRef});
    // Restores the caller's scope, which is null for top-level routines and main.
    m_scope = outer;
}

// The first match wins. Each scope from innermost outward is searched for variables, then
// constants, then nested routines; after that come globals, global constants, top-level routines,
// registry constants, registry objects, the exception message, host functions and registry
// classes. A local therefore hides a host function of the same name. Nothing found gives a default
// Lookup.
ScriptResolver::Lookup ScriptResolver::lookup(const QString &key) const
{
    int hops = 0;
    for (const Scope *scope = m_scope; scope; scope = scope->outer, ++hops) {
        if (const auto it = scope->names.constFind(key); it != scope->names.constEnd())
            return {hops == 0 ? NameKind::Local : NameKind::Outer, it.value(), hops, nullptr, scope->slotTypes[size_t(it.value())]};
        if (const auto it = scope->constants.constFind(key); it != scope->constants.constEnd())
            return {NameKind::Constant, -1, 0, &it.value(), nullptr};
        if (const auto it = scope->routines.constFind(key); it != scope->routines.constEnd())
            return {NameKind::Routine, it.value(), 0, nullptr, nullptr};
    }
    if (const auto it = m_globalNames.constFind(key); it != m_globalNames.constEnd())
        return {NameKind::Global, it.value(), 0, nullptr, m_program.globalTypes[size_t(it.value())]};
    if (const auto it = m_globalConstants.constFind(key); it != m_globalConstants.constEnd())
        return {NameKind::Constant, -1, 0, &it.value(), nullptr};
    if (const auto it = m_program.routineIndex.constFind(key); it != m_program.routineIndex.constEnd())
        return {NameKind::Routine, it.value(), 0, nullptr, nullptr};
    if (const ScriptValue *value = m_registry.constant(key))
        return {NameKind::Constant, -1, 0, value, nullptr};
    if (const int index = m_registry.objectIndex(key); index >= 0)
        return {NameKind::Object, index, 0, nullptr, nullptr};
    if (key == QLatin1String("exceptionmessage"))
        return {NameKind::ExceptionMessage, -1, 0, nullptr, nullptr};
    if (const int index = m_registry.functionIndex(key, m_dialect); index >= 0)
        return {NameKind::Host, index, 0, nullptr, nullptr};
    if (const int index = m_registry.classIndex(key); index >= 0)
        return {NameKind::Class, index, 0, nullptr, nullptr};
    return {};
}

// A negative max means no upper limit.
void ScriptResolver::checkArgumentCount(const ScriptNode &at, const QString &name, size_t count, int min, int max) const
{
    if (int(count) < min)
        fail(at, ScriptMessages::tr("Not enough actual parameters for '%1'").arg(name));
    if (max >= 0 && int(count) > max)
        fail(at, ScriptMessages::tr("Too many actual parameters for '%1'").arg(name));
}

// Builds the node for a name that lookup found. Arguments given to a variable become nested Index
// nodes: a(1, 2) yields Index(Index(a, 1), 2). For an Outer variable, flags holds the hop count.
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
    case NameKind::Outer:
    case NameKind::Global: {
        const Kind kind = found.kind == NameKind::Local ? Kind::LocalVar : found.kind == NameKind::Outer ? Kind::OuterVar : Kind::GlobalVar;
        ScriptNodePtr n = make(kind, found.index);
        n->flags = found.hops;
        n->type = found.type->value;
        n->intKind = found.type->intKind;
        for (ScriptNodePtr &arg : args) {
            ScriptNodePtr index = make(Kind::Index, -1);
            index->add(std::move(n));
            index->add(std::move(arg));
            n = std::move(index);
        }
        return n;
    }
    case NameKind::Routine: {
        const ScriptRoutine &routine = *m_program.routines[size_t(found.index)];
        checkArgumentCount(name, routine.name, args.size(), routine.requiredParams, int(routine.params.size()));
        ScriptNodePtr n = make(Kind::CallRoutine, found.index);
        for (ScriptNodePtr &arg : args)
            n->add(std::move(arg));
        return n;
    }
    case NameKind::Host: {
        const ScriptHostFunction &function = m_registry.function(found.index);
        checkArgumentCount(name, function.name, args.size(), function.minArgs, function.maxArgs);
        ScriptNodePtr n = make(Kind::CallHost, found.index);
        for (ScriptNodePtr &arg : args)
            n->add(std::move(arg));
        return n;
    }
    default:
        break;
    }
    // Call syntax with arguments is only valid for routines, host functions and variables; an
    // empty call like Pi() on a constant is accepted.
    if (called && !args.empty())
        fail(name, ScriptMessages::tr("'%1' is not a routine").arg(name.name));
    switch (found.kind) {
    case NameKind::Constant: {
        ScriptNodePtr n = make(Kind::Constant, -1);
        n->value = *found.constant;
        return n;
    }
    case NameKind::Object: return make(Kind::ObjectRef, found.index);
    case NameKind::Class: {
        ScriptNodePtr n = make(Kind::ClassRef, found.index);
        n->name = m_registry.classNameAt(found.index);
        return n;
    }
    case NameKind::ExceptionMessage: return make(Kind::ExceptionMessage, -1);
    // A name found nowhere yields null; callers either failed earlier or keep a null fallback for
    // a with-member.
    default: return nullptr;
    }
}

// Wraps the statically resolved node (null when the name is unknown) in one WithMember per active
// with-object. The last-pushed with slot ends up as the outermost node, holding the earlier
// wrappers as its first child. Arguments are cloned into every layer; flags 1 marks call syntax.
ScriptNodePtr ScriptResolver::wrapWith(ScriptNodePtr fallback, const ScriptNode &name, const std::vector<ScriptNodePtr> &args,
                                       bool called) const
{
    for (int slot : m_scope->withSlots) {
        auto n = std::make_unique<ScriptNode>(Kind::WithMember, name.line, name.column);
        n->slot = slot;
        n->name = name.name;
        n->key = name.key;
        n->flags = called ? 1 : 0;
        n->add(std::move(fallback));
        for (const ScriptNodePtr &arg : args)
            n->add(arg->clone());
        fallback = std::move(n);
    }
    return fallback;
}

// Treats member access, object creation and with-members like calls, so a constant initialiser may
// not even read a property.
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

// Decides whether a Basic argument for a by-reference parameter is passed by reference: any Index,
// the current function's own name, an undeclared plain name outside any with (which resolveTarget
// then declares) or a non-constant variable. Anything else goes by value.
bool ScriptResolver::isBasicReference(const ScriptNode &argument) const
{
    if (argument.kind == Kind::Index)
        return true;
    if (argument.kind != Kind::Name && argument.kind != Kind::Call)
        return false;
    const ScriptRoutine *current = m_scope->routine;
    if (argument.kind == Kind::Name && current->isFunction && argument.key == current->key)
        return true;
    const Lookup found = lookup(argument.key);
    if (found.kind == NameKind::None)
        return argument.kind == Kind::Name && m_scope->withSlots.empty();   // a variable the call declares
    const bool variable = found.kind == NameKind::Local || found.kind == NameKind::Outer || found.kind == NameKind::Global;
    return variable && !isConstant(found);
}

// Precondition: the Lookup is a Local, Outer or Global variable. Walks as many scopes out as the
// lookup crossed and checks that scope's constant slots.
bool ScriptResolver::isConstant(const Lookup &variable) const
{
    if (variable.kind == NameKind::Global)
        return m_constGlobals.contains(variable.index);
    const Scope *scope = m_scope;
    for (int hop = 0; hop < variable.hops; ++hop)
        scope = scope->outer;
    return scope->constSlots.contains(variable.index);
}

// For OuterVar, flags holds the hop count, so two nodes name the same variable only when kind,
// slot and hops all agree.
bool ScriptResolver::sameVariable(const ScriptNode &a, const ScriptNode &b)
{
    return a.kind == b.kind && a.slot == b.slot && a.flags == b.flags
        && (a.kind == Kind::LocalVar || a.kind == Kind::GlobalVar || a.kind == Kind::OuterVar);
}

void ScriptResolver::resolveArgs(ScriptNode &n, size_t from)
{
    for (size_t i = from; i < n.kids.size(); ++i)
        if (n.kids[i])
            resolveExpr(n.kids[i]);
}

// Handles the single-argument calls that name a type: High and Low of a type, and conversions such
// as Integer(x). Returns null to let the call resolve normally.
ScriptNodePtr ScriptResolver::typeFunction(ScriptNode &call)
{
    if (call.kids.size() != 1)
        return nullptr;
    const Lookup found = lookup(call.key);
    ScriptNode &argument = *call.kids[0];
    // High(T) and Low(T) of a type name.
    if ((call.key == QLatin1String("high") || call.key == QLatin1String("low")) && argument.kind == Kind::Name
        && lookup(argument.key).kind == NameKind::None) {
        const std::shared_ptr<const ScriptType> type = namedType(argument.key);
        qint64 low = 0, high = 0;
        if (!type || !ordinalRange(*type, argument.key, low, high))
            return nullptr;
        auto n = std::make_unique<ScriptNode>(Kind::Constant, call.line, call.column);
        const qint64 bound = call.key == QLatin1String("high") ? high : low;
        if (type->value == Type::Boolean)
            n->value = ScriptValue(bound != 0);
        else if (isCharType(argument.key))
            n->value = ScriptValue(QString(QChar(char16_t(bound))));
        else
            n->value = ScriptValue(bound);
        return n;
    }
    // A conversion needs the call name to be otherwise undeclared or a registry class, which
    // namedType reports as an Object type. Array and record types cannot be converted.
    if (found.kind != NameKind::None && found.kind != NameKind::Class)
        return nullptr;
    std::shared_ptr<const ScriptType> type = namedType(call.key);
    if (!type || type->value == Type::Array || type->value == Type::Record)
        return nullptr;
    auto n = std::make_unique<ScriptNode>(Kind::Convert, call.line, call.column);
    n->type = type->value;
    n->intKind = type->intKind;
    // flags 1 marks a conversion to a character type, which otherwise looks like a conversion to
    // text.
    n->flags = isCharType(call.key) ? 1 : 0;
    n->name = call.name;
    resolveExpr(call.kids[0]);
    n->add(std::move(call.kids[0]));
    return n;
}

// Precondition: the routine is a function, so resultSlot is set. The node always refers to the
// current frame.
ScriptNodePtr ScriptResolver::resultOf(const ScriptRoutine &routine, const ScriptNode &at)
{
    auto result = std::make_unique<ScriptNode>(Kind::LocalVar, at.line, at.column);
    result->slot = routine.resultSlot;
    result->type = routine.resultType;
    result->intKind = routine.resultIntKind;
    return result;
}

void ScriptResolver::resolveName(ScriptNodePtr &n)
{
    ScriptNode &node = *n;
    const bool called = node.kind == Kind::Call;
    const ScriptRoutine *current = m_scope->routine;
    // In Basic a function's bare name inside its own body reads the result value instead of
    // calling the function again.
    if (!called && m_dialect == ScriptDialect::Basic && current->isFunction && node.key == current->key) {
        n = resultOf(*current, node);
        return;
    }
    const Lookup found = lookup(node.key);
    // Basic's Err object is only used when the script declares nothing named err.
    if (m_dialect == ScriptDialect::Basic && !called && node.key == QLatin1String("err") && found.kind == NameKind::None) {
        n = std::make_unique<ScriptNode>(Kind::ErrObject, node.line, node.column);
        return;
    }
    if (called) {
        if (ScriptNodePtr converted = typeFunction(node)) {
            n = std::move(converted);
            return;
        }
    }
    // With a with-object active, an unknown name is not an error yet; it becomes a WithMember with
    // a null fallback.
    if (found.kind == NameKind::None && m_scope->withSlots.empty())
        fail(node, ScriptMessages::tr("Undeclared identifier: '%1'").arg(node.name));
    std::vector<ScriptNodePtr> args = std::move(node.kids);
    // A parameter is by reference when the routine's parameter says so, or for host functions when
    // bit i of byRefArgs is set; bit 1 set means the second argument. Arguments beyond the 32nd
    // are never by reference.
    for (size_t i = 0; i < args.size(); ++i) {
        bool byRef = false;
        if (found.kind == NameKind::Routine) {
            const ScriptRoutine &routine = *m_program.routines[size_t(found.index)];
            byRef = i < routine.params.size() && routine.params[i].byRef;
        } else if (found.kind == NameKind::Host) {
            byRef = i < 32 && (m_registry.function(found.index).byRefArgs & (1u << i));
        }
        // Pascal always resolves a by-reference argument as an assignment target, so a
        // non-assignable argument fails there and an undeclared plain name becomes a new variable.
        // Basic does so only when isBasicReference accepts the argument.
        if (byRef && (m_dialect == ScriptDialect::Pascal || isBasicReference(*args[i]))) {
            resolveTarget(args[i]);
        } else {
            resolveExpr(args[i]);
            if (byRef && args[i]->kind != Kind::ByValue) {
                // Basic passes what is no variable by value.
                auto value = std::make_unique<ScriptNode>(Kind::ByValue, args[i]->line, args[i]->column);
                value->add(std::move(args[i]));
                args[i] = std::move(value);
            }
        }
    }
    if (m_scope->withSlots.empty()) {
        n = staticName(node, found, std::move(args), called);
        return;
    }
    // Arguments are cloned before staticName consumes them, so the WithMember wrappers get their
    // own copies.
    std::vector<ScriptNodePtr> withArgs;
    for (const ScriptNodePtr &arg : args)
        withArgs.push_back(arg->clone());
    ScriptNodePtr fallback = found.kind == NameKind::None ? nullptr : staticName(node, found, std::move(args), called);
    n = wrapWith(std::move(fallback), node, withArgs, called);
}

// Resolves all children, then rewrites an index on a member into a call of an indexed property
// (MethodCall with flags 2 and the index appended). A second index on such a call adds one more
// argument.
void ScriptResolver::resolveIndex(ScriptNodePtr &n)
{
    ScriptNode &node = *n;
    resolveArgs(node, 0);
    ScriptNodePtr &base = node.kids[0];
    // "Obj.Items[i]" calls the indexed property; "Obj.Cells[i, j]" adds the second index.
    if (base->kind == Kind::Member) {
        base->kind = Kind::MethodCall;
        base->flags = 2;
        base->add(std::move(node.kids[1]));
        n = std::move(base);
        return;
    }
    if (base->kind == Kind::MethodCall && (base->flags & 2)) {
        base->add(std::move(node.kids[1]));
        n = std::move(base);
        return;
    }
    // An uncalled with-member with only its fallback becomes an indexed with-member (flags 1|2)
    // holding the index, while its fallback, when present, is wrapped in an Index of a clone of
    // the same index. Any other base leaves the Index node as it is.
    if (base->kind == Kind::WithMember && base->flags == 0 && base->kids.size() == 1) {
        ScriptNodePtr &fallback = base->kids[0];
        if (fallback) {
            auto index = std::make_unique<ScriptNode>(Kind::Index, node.line, node.column);
            index->add(std::move(fallback));
            index->add(node.kids[1]->clone());
            fallback = std::move(index);
        }
        base->flags = 1 | 2;
        base->add(std::move(node.kids[1]));
        n = std::move(base);
    }
}

void ScriptResolver::resolveExpr(ScriptNodePtr &n)
{
    // Deep nesting fails with a compile error before native recursion can run out of stack.
    if (ScriptStackLimit::reached())
        fail(*n, ScriptMessages::tr("Expression or statement nested too deeply"));
    ScriptNode &node = *n;
    switch (node.kind) {
    case Kind::Name:
    case Kind::Call:
        resolveName(n);
        return;
    case Kind::Member:
    case Kind::MethodCall:
        resolveExpr(node.kids[0]);
        resolveArgs(node, 1);
        // Member access on a class reference is a constructor: only Create is allowed, plus
        // CreateFmt on the exception class. The node becomes NewObject with the class index in
        // slot, and the receiver is dropped, so its children are the arguments.
        if (node.kids[0]->kind == Kind::ClassRef) {
            const bool exception = m_registry.classAt(node.kids[0]->slot)->className() == QByteArray("ScriptExceptionObject");
            if (node.key != QLatin1String("create") && !(exception && node.key == QLatin1String("createfmt")))
                fail(node, ScriptMessages::tr("Only the constructor Create can be called on a class"));
            node.kind = Kind::NewObject;
            node.slot = node.kids[0]->slot;
            node.name = node.kids[0]->name;
            node.kids.erase(node.kids.begin());
        }
        return;
    case Kind::Index:
        resolveIndex(n);
        return;
    case Kind::Unary:
        // @Routine becomes a string constant holding the routine's declared name.
        if (node.op == ScriptOperator::AddressOf) {
            const ScriptNode &target = *node.kids[0];
            const Lookup found = target.kind == Kind::Name ? lookup(target.key) : Lookup();
            if (found.kind != NameKind::Routine)
                fail(target, ScriptMessages::tr("Routine name expected"));
            auto value = std::make_unique<ScriptNode>(Kind::Constant, node.line, node.column);
            value->value = ScriptValue(m_program.routines[size_t(found.index)]->name);
            n = std::move(value);
            return;
        }
        resolveExpr(node.kids[0]);
        return;
    case Kind::Binary:
        resolveExpr(node.kids[0]);
        resolveExpr(node.kids[1]);
        // The right side of an instance test must resolve to a registered class.
        if (node.op == ScriptOperator::InstanceOf && node.kids[1]->kind != Kind::ClassRef)
            fail(*node.kids[1], ScriptMessages::tr("Class name expected"));
        return;
    case Kind::ByValue:
    case Kind::InSet:
    case Kind::Range:
    case Kind::CaseIs:
    case Kind::ArrayLiteral:
    case Kind::RecordLiteral:
    case Kind::FieldInit:
    case Kind::TypedValue:
    case Kind::Convert:
        resolveArgs(node, 0);
        return;
    // Basic's leading-dot form reads the innermost Basic with-object from its hidden slot.
    case Kind::WithObject:
        if (m_scope->basicWithSlots.empty())
            fail(node, ScriptMessages::tr("'.' outside With"));
        node.kind = Kind::LocalVar;
        node.slot = m_scope->basicWithSlots.back();
        return;
    // Already resolved kinds pass unchanged, so resolving a node a second time does no harm.
    case Kind::Constant:
    case Kind::LocalVar:
    case Kind::OuterVar:
    case Kind::GlobalVar:
    case Kind::ErrObject:
        return;
    default:
        fail(node, ScriptMessages::tr("Expression expected"));
    }
}

// Resolves the left side of an assignment, a by-reference argument or a loop counter. Unlike
// resolveName, a function's own name here means its result in both dialects.
void ScriptResolver::resolveTarget(ScriptNodePtr &n)
{
    ScriptNode &node = *n;
    const ScriptRoutine *current = m_scope->routine;
    if (node.kind == Kind::Name) {
        ScriptNodePtr target;
        if (current->isFunction && node.key == current->key) {
            n = resultOf(*current, node);
            return;
        }
        const Lookup found = lookup(node.key);
        if (found.kind == NameKind::Local || found.kind == NameKind::Outer || found.kind == NameKind::Global) {
            // Variables declared as constants may never be assigned.
            if (isConstant(found))
                fail(node, ScriptMessages::tr("Cannot assign to constant '%1'").arg(node.name));
            target = staticName(node, found, {}, false);
            if (m_scope->withSlots.empty()) {
                n = std::move(target);
                return;
            }
        } else if (found.kind == NameKind::None && m_scope->withSlots.empty()) {
            auto type = ScriptType::variant();
            const int slot = m_scope->isMain ? addGlobal(node.key, type) : addSlot(node.key, type);
            target = std::make_unique<ScriptNode>(m_scope->isMain ? Kind::GlobalVar : Kind::LocalVar, node.line, node.column);
            target->slot = slot;
            n = std::move(target);
            return;
        } else if (m_scope->withSlots.empty()) {
            fail(node, ScriptMessages::tr("Cannot assign to '%1'").arg(node.name));
        }
        n = wrapWith(std::move(target), node, {}, false);
        return;
    }
    switch (node.kind) {
    // a(i) := x is only valid for variables and becomes nested Index nodes through staticName.
    case Kind::Call: {
        const Lookup found = lookup(node.key);
        if (found.kind != NameKind::Local && found.kind != NameKind::Outer && found.kind != NameKind::Global)
            fail(node, ScriptMessages::tr("Cannot assign to '%1'").arg(node.name));
        resolveArgs(node, 0);
        n = staticName(node, found, std::move(node.kids), true);
        return;
    }
    case Kind::Index:
        resolveIndex(n);
        return;
    case Kind::Member:
    case Kind::MethodCall:
        // Resolves the receiver and any arguments; the member itself is bound at run time.
        resolveArgs(node, 0);
        return;
    default:
        fail(node, ScriptMessages::tr("Invalid assignment target"));
    }
}

// Turns x := x + a + b into AddAssign(x, a, b) when the value is a left-nested chain of one
// operator, Add or Concat, that starts with the target variable. Trace: ((x + a) + b) gives spine
// [outer, inner] and leftmost x; reading the spine in reverse collects a, then b. x := a + x and
// mixed chains such as (x - a) + b stay as they are.
void ScriptResolver::makeAppend(ScriptNode &assign)
{
    const ScriptNode &target = *assign.kids[0];
    ScriptNode *value = assign.kids[1].get();
    if (value->kind != Kind::Binary || (value->op != ScriptOperator::Add && value->op != ScriptOperator::Concat))
        return;
    const ScriptOperator op = value->op;
    std::vector<ScriptNode *> spine;
    ScriptNode *leftmost = value;
    while (leftmost->kind == Kind::Binary && leftmost->op == op) {
        spine.push_back(leftmost);
        leftmost = leftmost->kids[0].get();
    }
    if (!sameVariable(*leftmost, target))
        return;
    std::vector<ScriptNodePtr> addends;
    for (auto it = spine.rbegin(); it != spine.rend(); ++it)
        addends.push_back(std::move((*it)->kids[1]));
    ScriptNodePtr variable = std::move(assign.kids[0]);
    assign.kids.clear();
    assign.kind = Kind::AddAssign;
    assign.op = op;
    assign.add(std::move(variable));
    for (ScriptNodePtr &addend : addends)
        assign.add(std::move(addend));
}

// The target is resolved first, so the value sees a variable the target may just have declared.
void ScriptResolver::resolveAssign(ScriptNode &n)
{
    resolveTarget(n.kids[0]);
    ScriptNode &target = *n.kids[0];
    ScriptNodePtr &value = n.kids[1];
    // Assigning a routine name to an event property stores the routine's name as a string instead
    // of calling the routine.
    if (target.kind == Kind::Member && m_registry.eventAdapter(target.key) && value->kind == Kind::Name
        && lookup(value->key).kind == NameKind::Routine) {
        auto routineName = std::make_unique<ScriptNode>(Kind::Constant, value->line, value->column);
        routineName->value = ScriptValue(m_program.routines[size_t(lookup(value->key).index)]->name);
        value = std::move(routineName);
    } else {
        resolveExpr(value);
    }
    // The assignment takes the target's type and integer width.
    n.type = target.type;
    n.intKind = target.intKind;
    makeAppend(n);
}

// flags bit 1 marks a handler that binds the exception to a name. The name maps to a new hidden
// slot only while the handler body is resolved, then reverts to what it shadowed or is removed;
// the slot itself stays in the frame. A parameter e in slot 0 and a handler variable e in slot 5
// give 5 inside the handler and 0 after it.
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

// Sets flags 1 on every Block in the tree, at any depth.
void ScriptResolver::markErrorHandling(ScriptNode &n)
{
    if (n.kind == Kind::Block)
        n.flags = 1;
    for (const ScriptNodePtr &kid : n.kids)
        if (kid)
            markErrorHandling(*kid);
}

// The with-object is evaluated once into a hidden slot. Pascal pushes it for implicit member
// lookup by bare names; Basic pushes it only for the leading-dot form. Popping after the body
// makes nested withs a stack.
void ScriptResolver::resolveWith(ScriptNode &n)
{
    resolveExpr(n.kids[0]);
    n.slot = hiddenSlot();
    std::vector<int> &objects = m_dialect == ScriptDialect::Basic ? m_scope->basicWithSlots : m_scope->withSlots;
    objects.push_back(n.slot);
    resolveStatement(n.kids[1]);
    objects.pop_back();
}

// The depth lives in the routine's scope, so a loop in an enclosing routine does not allow Break
// in a nested one.
void ScriptResolver::resolveLoopBody(ScriptNodePtr &body)
{
    ++m_scope->loopDepth;
    resolveStatement(body);
    --m_scope->loopDepth;
}

void ScriptResolver::resolveStatement(ScriptNodePtr &n)
{
    // Null statements, such as a missing else branch, are allowed.
    if (!n)
        return;
    if (ScriptStackLimit::reached())
        fail(*n, ScriptMessages::tr("Expression or statement nested too deeply"));
    ScriptNode &node = *n;
    switch (node.kind) {
    case Kind::Block:
        for (ScriptNodePtr &k : node.kids)
            resolveStatement(k);
        // A block of one statement is that statement (a routine's body stays a block).
        if (node.kids.size() == 1 && &n != &m_scope->routine->body && node.kids[0]->kind != Kind::Label) {
            ScriptNodePtr only = std::move(node.kids[0]);
            n = std::move(only);
        }
        return;
    case Kind::Assign:
        resolveAssign(node);
        return;
    case Kind::ExprStatement: {
        // FreeAndNil(x): x.Free; x := nil
        const ScriptNode &call = *node.kids[0];
        if (call.kind == Kind::Call && call.key == QLatin1String("freeandnil") && call.kids.size() == 1
            && lookup(call.key).kind == NameKind::None) {
            auto free = std::make_unique<ScriptNode>(Kind::ExprStatement, node.line, node.column);
            auto method = std::make_unique<ScriptNode>(Kind::MethodCall, node.line, node.column);
            method->name = QStringLiteral("Free");
            method->key = QStringLiteral("free");
            method->add(call.kids[0]->clone());
            free->add(std::move(method));
            auto clear = std::make_unique<ScriptNode>(Kind::Assign, node.line, node.column);
            clear->add(call.kids[0]->clone());
            auto nil = std::make_unique<ScriptNode>(Kind::Constant, node.line, node.column);
            nil->value = ScriptValue::nil();
            clear->add(std::move(nil));
            auto block = std::make_unique<ScriptNode>(Kind::Block, node.line, node.column);
            block->add(std::move(free));
            block->add(std::move(clear));
            n = std::move(block);
            resolveStatement(n);
            return;
        }
        resolveExpr(node.kids[0]);
        const Kind k = node.kids[0]->kind;
        // Only calls, member accesses, with-members and constructors may stand alone; a bare
        // routine name already became a CallRoutine.
        if (k != Kind::CallRoutine && k != Kind::CallHost && k != Kind::Member && k != Kind::MethodCall
            && k != Kind::WithMember && k != Kind::NewObject)
            fail(node, ScriptMessages::tr("Statement expected"));
        return;
    }
    case Kind::If:
        resolveExpr(node.kids[0]);
        resolveStatement(node.kids[1]);
        resolveStatement(node.kids[2]);
        return;
    case Kind::Loop:
        // Either expression around the body may be missing.
        if (node.kids[0])
            resolveExpr(node.kids[0]);
        if (node.kids[2])
            resolveExpr(node.kids[2]);
        resolveLoopBody(node.kids[1]);
        return;
    case Kind::For:
    case Kind::ForEach: {
        // The counter is resolved as a target, so an undeclared name becomes a variable; every
        // child between it and the last is an expression, and the last is the body.
        resolveTarget(node.kids[0]);
        const Kind counter = node.kids[0]->kind;
        if (counter != Kind::LocalVar && counter != Kind::GlobalVar && counter != Kind::OuterVar)
            fail(node, ScriptMessages::tr("For loop control variable must be a simple variable"));
        for (size_t i = 1; i + 1 < node.kids.size(); ++i)
            if (node.kids[i])
                resolveExpr(node.kids[i]);
        resolveLoopBody(node.kids.back());
        return;
    }
    case Kind::Case:
        resolveExpr(node.kids[0]);
        for (size_t i = 1; i < node.kids.size(); ++i) {
            ScriptNode &branch = *node.kids[i];
            // In each branch every child but the last is a label value, range or comparison, and
            // the last is the statement.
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
        // A returned value needs a result slot, which only functions have; the node records the
        // slot, type and width needed to store it.
        if (!node.kids.empty()) {
            if (m_scope->routine->resultSlot < 0)
                fail(node, ScriptMessages::tr("A procedure cannot return a value"));
            resolveExpr(node.kids[0]);
            node.slot = m_scope->routine->resultSlot;
            node.type = m_scope->routine->resultType;
            node.intKind = m_scope->routine->resultIntKind;
        }
        return;
    case Kind::Break:
    case Kind::Continue:
        if (m_scope->loopDepth == 0)
            fail(node, ScriptMessages::tr("BREAK or CONTINUE outside of a loop"));
        return;
    case Kind::With:
        resolveWith(node);
        return;
    case Kind::OnError:
        // flags 2 is the form that jumps to a label, which must be among the routine's top-level
        // labels.
        if (node.flags == 2 && !m_scope->labels.contains(node.key))
            fail(node, ScriptMessages::tr("Label '%1' not found at the top level of the routine").arg(node.name));
        m_scope->routine->handlesErrors = true;
        return;
    case Kind::Label: {
        const auto it = m_scope->labels.constFind(node.key);
        const std::vector<ScriptNodePtr> &top = m_scope->routine->body->kids;
        // The label must be the very statement collectLabels recorded at the body's top level, so
        // a label inside an If or a loop is rejected.
        if (it == m_scope->labels.constEnd() || top[size_t(it.value())].get() != &node)
            fail(node, ScriptMessages::tr("Labels must be at the top level of a routine"));
        return;
    }
    // Resume needs no checks here.
    case Kind::Resume:
        return;
    default:
        fail(node, ScriptMessages::tr("Statement expected"));
    }
}
