#pragma once

#include "ScriptValue.h"

#include <memory>
#include <vector>

struct QMetaObject;

// Kinds of tree nodes. The parsers produce the unresolved kinds (Name, Call); the resolver turns names
// into slots, routine and host-function indexes.
enum class ScriptNodeKind : quint8 {
    // expressions
    Constant,         // value
    Name,             // key; unresolved identifier
    Call,             // key, kids = arguments; unresolved call
    LocalVar,         // slot in the routine's frame
    GlobalVar,        // slot among the globals
    ObjectRef,        // slot = registered object index
    ClassRef,         // slot = registered class index
    CallRoutine,      // slot = routine index, kids = arguments
    CallHost,         // slot = host function index, kids = arguments
    NewObject,        // slot = registered class index, kids = constructor arguments
    Member,           // kids[0] = object, key = member
    MethodCall,       // kids[0] = object, key = method, kids[1..] = arguments
    WithMember,       // slot = hidden slot of a with object, key = member, flags = 1 when called with
                      // parentheses, kids[0] = what the name means when the object lacks the member (or null),
                      // kids[1..] = arguments
    Index,            // kids[0] = array or text, kids[1] = index
    Unary,            // op, kids[0]
    Binary,           // op, kids[0], kids[1]
    InSet,            // kids[0] = value, kids[1..] = elements or Range
    Range,            // kids[0] .. kids[1]
    CaseIs,           // op = comparison, kids[0] = value (Basic "Case Is > x")
    ArrayLiteral,     // kids = elements
    ExceptionMessage, // the message of the exception being handled
    // statements
    Block,            // kids
    Assign,           // kids[0] = target, kids[1] = value; type = declared type of a variable target
    AddAssign,        // kids[0] = variable, kids[1] = value added or appended in place
    ExprStatement,    // kids[0] = call or member access
    If,               // kids[0] = condition, kids[1] = then, kids[2] = else (or null)
    Loop,             // kids[0] = test before (or null), kids[1] = body, kids[2] = test after (or null);
                      // flags bit 0 / bit 1: the test before / after ends the loop when true ("until")
    For,              // kids: variable, from, to, step (or null), body; flags = 1 for downto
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

    ScriptNodeKind kind;
    ScriptOperator op = ScriptOperator::None;
    int flags = 0;
    int slot = -1;
    int line;
    int column;
    ScriptValue::Type type = ScriptValue::Type::Empty;
    QString name;
    QString key;
    ScriptValue value;
    std::vector<ScriptNodePtr> kids;

    // Member lookup cache for Member, MethodCall and WithMember: the class last seen and its member.
    mutable const QMetaObject *cachedClass = nullptr;
    mutable const void *cachedMember = nullptr;

    ScriptNodePtr clone() const;
};
