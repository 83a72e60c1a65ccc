#pragma once

#include "ScriptType.h"

#include <memory>
#include <vector>

// Kinds of tree nodes. The parsers produce the unresolved kinds (Name, Call); the resolver turns names
// into slots, routine and host-function indexes.
enum class ScriptNodeKind : quint8 {
    // expressions
    Constant,         // value
    Name,             // key; unresolved identifier
    Call,             // key, kids = arguments; unresolved call
    LocalVar,         // slot in the routine's frame
    OuterVar,         // slot in the frame of the routine flags levels out (a routine around this one)
    GlobalVar,        // slot among the globals
    ObjectRef,        // slot = registered object index
    ClassRef,         // slot = registered class index
    CallRoutine,      // slot = routine index, kids = arguments
    CallHost,         // slot = host function index, kids = arguments
    NewObject,        // slot = registered class index, name = class name as registered, key = constructor,
                      // kids = constructor arguments
    Member,           // kids[0] = object or record, key = member
    MethodCall,       // kids[0] = object, key = method, kids[1..] = arguments (indexes when flags bit 1 is set:
                      // "Obj.Items[i]")
    WithMember,       // slot = hidden slot of a with object, key = member, flags = 1 when called with
                      // parentheses, kids[0] = what the name means when the object lacks the member (or null),
                      // kids[1..] = arguments
    Index,            // kids[0] = array, text or object (default property), kids[1] = index
    Unary,            // op, kids[0]
    Binary,           // op, kids[0], kids[1]
    InSet,            // kids[0] = value, kids[1..] = elements or Range
    Range,            // kids[0] .. kids[1]
    CaseIs,           // op = comparison, kids[0] = value (Basic "Case Is > x")
    ArrayLiteral,     // kids = elements
    RecordLiteral,    // kids = FieldInit
    FieldInit,        // key = field, kids[0] = value
    TypedValue,       // declared = type, kids[0] = ArrayLiteral or RecordLiteral: a typed constant's value
    Convert,          // type and intKind: kids[0] converted ("Integer(x)")
    ExceptionMessage, // the message of the exception being handled
    ErrObject,        // Basic's Err
    WithObject,       // Basic ".Member" inside With: the innermost With object (slot = its hidden slot)
    ByValue,          // kids[0]: its value only, never written back by a by-reference parameter (Basic "(x)" and
                      // expressions passed to ByRef)
    // statements
    Block,            // kids; flags = 1 in a routine with Basic "On Error"
    Assign,           // kids[0] = target, kids[1] = value; type = declared type of a variable target
    AddAssign,        // kids[0] = variable, kids[1..] = values added (op Add) or joined (op Concat) in place
    ExprStatement,    // kids[0] = call or member access
    If,               // kids[0] = condition, kids[1] = then, kids[2] = else (or null)
    Loop,             // kids[0] = test before (or null), kids[1] = body, kids[2] = test after (or null);
                      // flags bit 0 / bit 1: the test before / after ends the loop when true ("until")
    For,              // kids: variable, from, to, step (or null), body; flags = 1 for downto
    ForEach,          // kids: variable, collection, body
    Case,             // kids[0] = selector, kids[1..] = CaseBranch
    CaseBranch,       // kids[0..n-2] = labels, kids[n-1] = body; flags = 1 for the else branch
    TryExcept,        // kids[0] = body, kids[1..] = ExceptHandler
    ExceptHandler,    // key = exception class (empty: any), slot = variable slot (-1: none), kids[0] = body
    TryFinally,       // kids[0] = body, kids[1] = finally part
    Raise,            // kids[0] = exception (absent: raise again)
    Exit,             // kids[0] = result value (absent: none), slot = result slot
    Break,
    Continue,
    With,             // slot = hidden slot, kids[0] = object, kids[1] = body
    OnError,          // Basic "On Error": flags 0 = GoTo 0, 1 = Resume Next, 2 = GoTo the label key
    Label,            // key = label name
    Resume,           // Basic "Resume Next" in an error handler
};

enum class ScriptOperator : quint8 {
    None, Add, Subtract, Multiply, Divide, IntDivide, Modulo, Power, ShiftLeft, ShiftRight,
    And, Or, Xor, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Concat,
    Is,         // same object
    InstanceOf, // object of a class or a descendant
    Negate, Not, Plus, AddressOf,
};

struct ScriptNode;
using ScriptNodePtr = std::unique_ptr<ScriptNode>;

// One node of a compiled script: an expression or a statement.
struct ScriptNode {
    ScriptNode(ScriptNodeKind nodeKind, int atLine, int atColumn) : kind(nodeKind), line(atLine), column(atColumn) {}
    ~ScriptNode() = default;

    // Deepest nesting of a tree; deeper raises ScriptCompileError. Keeps every walk of a tree (resolving,
    // running, freeing) within the native stack.
    static constexpr int kMaxDepth = 800;

    ScriptNodeKind kind;
    ScriptOperator op = ScriptOperator::None;
    ScriptValue::Type type = ScriptValue::Type::Empty;
    ScriptIntKind intKind = ScriptIntKind::Int64;
    quint16 depth = 1;
    int flags = 0;
    int slot = -1;
    int line;
    int column;
    QString name;
    QString key;
    ScriptValue value;
    std::shared_ptr<const ScriptType> declared;
    std::vector<ScriptNodePtr> kids;

    // Member lookup cache for Member, MethodCall and WithMember: the class last seen and its member.
    mutable const void *cachedClass = nullptr;
    mutable const void *cachedMember = nullptr;

    // Appends a kid (null allowed) and raises ScriptCompileError when the tree gets too deep.
    void add(ScriptNodePtr kid);
    // Recomputes depth from the kids, with the same check.
    void updateDepth();
    ScriptNodePtr clone() const;
};
