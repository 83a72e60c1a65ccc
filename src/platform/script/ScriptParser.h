#pragma once

#include "ScriptPrecedenceTable.h"
#include "ScriptProgram.h"
#include "ScriptToken.h"

#include <functional>
#include <vector>

// Token cursor and node helpers shared by the Pascal and Basic front ends.
class ScriptParser {
public:
    virtual ~ScriptParser() = default;
    // Raises ScriptCompileError at the first syntax error.
    virtual std::unique_ptr<ScriptProgram> parse() = 0;

protected:
    explicit ScriptParser(std::vector<ScriptToken> tokens);

    // Counts one level of recursion of the parser while alive; too many raise ScriptCompileError, long
    // before the native stack would run out.
    class Nesting {
    public:
        explicit Nesting(ScriptParser &parser);
        ~Nesting() { --m_parser.m_nesting; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        ScriptParser &m_parser;
    };
    static constexpr int kMaxNesting = 200;

    size_t mark() const { return m_pos; }
    void rewind(size_t position) { m_pos = position; }

    const ScriptToken &token(size_t ahead = 0) const;
    bool at(const char *symbolOrKeyword, size_t ahead = 0) const { return token(ahead).is(symbolOrKeyword); }
    bool accept(const char *symbolOrKeyword);
    ScriptToken next();
    ScriptToken expect(const char *symbolOrKeyword);
    [[noreturn]] void fail(const QString &message) const;
    [[noreturn]] void failExpected(const QString &what) const;

    static ScriptNodePtr node(ScriptNodeKind kind, const ScriptToken &at);
    static ScriptNodePtr nameNode(const ScriptToken &identifier);
    // A declaration of the name the token spells, at the token's place.
    static ScriptVariable declaration(const ScriptToken &name);
    static ScriptNodePtr constant(const ScriptValue &value, const ScriptToken &at);
    static ScriptNodePtr unary(ScriptOperator op, ScriptNodePtr operand, const ScriptToken &at);
    static ScriptNodePtr binary(ScriptOperator op, ScriptNodePtr left, ScriptNodePtr right, const ScriptToken &at);
    // A literal number or string token as a constant node, or null when the token is neither.
    static ScriptNodePtr literal(const ScriptToken &token);
    // Turns a designator followed by an argument list into a call: Name -> Call, Member -> MethodCall.
    ScriptNodePtr makeCall(ScriptNodePtr callee, std::vector<ScriptNodePtr> args, const ScriptToken &at) const;

    virtual ScriptNodePtr parseExpression() = 0;
    using OperandParser = std::function<ScriptNodePtr()>;
    // Reads the right side of an operator of ScriptOperator::None, its token already read, into one node with left.
    using OwnOperatorParser = std::function<ScriptNodePtr(const ScriptToken &op, ScriptNodePtr left)>;
    // Operands joined by the operators of the table's levels from level on; operand reads what binds tighter
    // than the last level.
    ScriptNodePtr parseBinary(const ScriptPrecedenceTable &table, size_t level, const OperandParser &operand,
                              const OwnOperatorParser &own = {});
    // Expressions separated by ",", at least one.
    std::vector<ScriptNodePtr> parseExpressionList();
    // After a ".": the member named by the next identifier, of base.
    ScriptNodePtr parseMember(ScriptNodePtr base);

private:
    std::vector<ScriptToken> m_tokens;
    size_t m_pos = 0;
    int m_nesting = 0;
};
