#pragma once

#include "ScriptDialect.h"
#include "ScriptProgram.h"

#include <QSet>

class ScriptRegistry;

// Binds every name of a parsed program: variables to frame, outer-frame or global slots, calls to
// routines or host functions, names to constants, types, registered objects and classes. Gives declared
// types their meaning and lays out each routine's frame. Raises ScriptCompileError for undeclared names,
// wrong argument counts, misplaced statements and nesting too deep for the native stack.
// An assignment to an undeclared name declares a variant variable (a global in the main block).
// Inside Pascal's "with", a name is first tried as a member of the with objects (innermost first) at run
// time, then as what it names outside; the object's member wins over variables of the same name.
class ScriptResolver {
public:
    ScriptResolver(ScriptProgram &program, const ScriptRegistry &registry, ScriptDialect dialect);
    void resolve();

private:
    enum class NameKind { None, Local, Outer, Global, Routine, Host, Constant, Object, Class, ExceptionMessage };
    struct Lookup {
        NameKind kind = NameKind::None;
        int index = -1;
        int hops = 0;   // Outer: how many routines out
        const ScriptValue *constant = nullptr;
        std::shared_ptr<const ScriptType> type;   // variables
    };
    struct Scope {
        Scope *outer = nullptr;
        ScriptRoutine *routine = nullptr;
        bool isMain = false;
        QHash<QString, int> names;
        std::vector<std::shared_ptr<const ScriptType>> slotTypes;
        QSet<int> constSlots;
        QHash<QString, int> routines;   // routines declared inside this one
        QHash<QString, std::shared_ptr<const ScriptType>> types;
        QHash<QString, ScriptValue> constants;   // enumeration names
        std::vector<int> withSlots;              // Pascal with
        std::vector<int> basicWithSlots;         // Basic With
        QHash<QString, int> labels;              // Basic labels: statement index in the routine's body
        int loopDepth = 0;
    };

    [[noreturn]] static void fail(const ScriptNode &at, const QString &message);
    // A declared type; unknown names stand for variants.
    std::shared_ptr<const ScriptType> typeOf(const std::shared_ptr<ScriptTypeSyntax> &syntax);
    std::shared_ptr<const ScriptType> namedType(const QString &key) const;
    void declareTypes(std::vector<ScriptVariable> &types);
    void declareRoutines();
    void declareGlobals();
    int addGlobal(const QString &key, const std::shared_ptr<const ScriptType> &type);
    int addSlot(const QString &key, const std::shared_ptr<const ScriptType> &type);
    int hiddenSlot();
    void resolveRoutine(ScriptRoutine &routine, bool isMain, Scope *outer);
    void collectLabels(const ScriptRoutine &routine);
    Lookup lookup(const QString &key) const;
    ScriptNodePtr staticName(const ScriptNode &name, const Lookup &found, std::vector<ScriptNodePtr> args, bool called);
    ScriptNodePtr wrapWith(ScriptNodePtr fallback, const ScriptNode &name, const std::vector<ScriptNodePtr> &args, bool called) const;
    void checkArgumentCount(const ScriptNode &at, const QString &name, size_t count, int min, int max) const;
    // "Integer(x)", "High(TColor)"...: a type name used as a function; null when the name is no type.
    ScriptNodePtr typeFunction(ScriptNode &call);
    // Wraps an array or record initialiser of a variable of that type.
    ScriptNodePtr typedValue(ScriptNodePtr init, const std::shared_ptr<const ScriptType> &type) const;

    void resolveStatement(ScriptNodePtr &n);
    void resolveExpr(ScriptNodePtr &n);
    void resolveName(ScriptNodePtr &n);
    // The function's result variable, for its name used as a variable.
    static ScriptNodePtr resultOf(const ScriptRoutine &routine, const ScriptNode &at);
    void resolveIndex(ScriptNodePtr &n);
    void resolveTarget(ScriptNodePtr &n);
    void resolveArgs(ScriptNode &n, size_t from);
    void resolveAssign(ScriptNode &n);
    void resolveHandler(ScriptNode &handler);
    void resolveWith(ScriptNode &n);
    void resolveLoopBody(ScriptNodePtr &body);
    // Marks the blocks of a routine with "On Error": their statements check the routine's error mode.
    static void markErrorHandling(ScriptNode &n);
    // "s := s + a + b" and "s = s & a & b" append in place.
    static void makeAppend(ScriptNode &assign);
    static bool hasCalls(const ScriptNode &n);
    static bool sameVariable(const ScriptNode &a, const ScriptNode &b);
    // Whether a Basic argument names a variable or an element that a by-reference parameter can change.
    bool isBasicReference(const ScriptNode &argument) const;
    // Whether a variable found by lookup is a declared constant.
    bool isConstant(const Lookup &variable) const;

    ScriptProgram &m_program;
    const ScriptRegistry &m_registry;
    ScriptDialect m_dialect;
    QHash<QString, int> m_globalNames;
    QSet<int> m_constGlobals;
    QHash<QString, std::shared_ptr<const ScriptType>> m_globalTypes;
    QHash<QString, ScriptValue> m_globalConstants;
    Scope *m_scope = nullptr;
};
