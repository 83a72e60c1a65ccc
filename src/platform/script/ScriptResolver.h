#pragma once

#include "ScriptDialect.h"
#include "ScriptProgram.h"

#include <QSet>

class ScriptRegistry;

// Binds every name of a parsed program: variables to frame or global slots, calls to routines or host
// functions, names to constants, registered objects and classes. Lays out each routine's frame.
// Raises ScriptCompileError for undeclared names, wrong argument counts and misplaced statements.
// An assignment to an undeclared name declares a variant variable (a global in the main block).
// Inside "with", a name that is not a local variable or parameter is first tried as a member of the
// with objects (innermost first) at run time, then as what it names outside.
class ScriptResolver {
public:
    ScriptResolver(ScriptProgram &program, const ScriptRegistry &registry, ScriptDialect dialect);
    void resolve();

private:
    enum class NameKind { None, Local, Global, Routine, Host, Constant, Object, Class, ExceptionMessage };
    struct Lookup {
        NameKind kind = NameKind::None;
        int index = -1;
        const ScriptValue *constant = nullptr;
    };
    struct Scope {
        ScriptRoutine *routine = nullptr;
        bool isMain = false;
        QHash<QString, int> names;
        std::vector<ScriptValue::Type> slotTypes;
        std::vector<const ScriptVariable *> slotDecls;
        QSet<int> constSlots;
        std::vector<int> withSlots;
        int loopDepth = 0;
    };

    [[noreturn]] static void fail(const ScriptNode &at, const QString &message);
    ScriptValue::Type typeOf(const QString &typeKey) const;
    void resolveType(ScriptVariable &variable) const;
    void declareRoutines();
    void declareGlobals();
    int addGlobal(const QString &key, ScriptValue::Type type, const ScriptVariable *decl);
    int addSlot(const QString &key, ScriptValue::Type type, const ScriptVariable *decl);
    int hiddenSlot();
    void resolveRoutine(ScriptRoutine &routine, bool isMain);
    Lookup lookup(const QString &key) const;
    ScriptNodePtr staticName(const ScriptNode &name, const Lookup &found, std::vector<ScriptNodePtr> args, bool called);
    ScriptNodePtr wrapWith(ScriptNodePtr fallback, const ScriptNode &name, const std::vector<ScriptNodePtr> &args, bool called) const;
    void checkArgumentCount(const ScriptNode &at, const QString &name, size_t count, int min, int max) const;

    void resolveStatement(ScriptNodePtr &n);
    void resolveExpr(ScriptNodePtr &n);
    void resolveTarget(ScriptNodePtr &n);
    void resolveArgs(ScriptNode &n, size_t from);
    void resolveAssign(ScriptNode &n);
    void resolveHandler(ScriptNode &handler);
    static bool hasCalls(const ScriptNode &n);

    ScriptProgram &m_program;
    const ScriptRegistry &m_registry;
    ScriptDialect m_dialect;
    QHash<QString, int> m_globalNames;
    QSet<int> m_constGlobals;
    Scope *m_scope = nullptr;
};
