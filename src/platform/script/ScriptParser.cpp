/*
 * Implements the token cursor, error reporting and node builders that the dialect parsers inherit.
 * A position into the token list moves through token, at, accept, next and expect, and any failure
 * throws ScriptCompileError at the current token's line and column. The node helpers stamp each
 * node with a token's place. parseBinary reads a ScriptPrecedenceTable level by level, and Nesting
 * bounds how deep the derived parsers may recurse.
 */
#include "ScriptParser.h"

#include "ScriptCompileError.h"
#include "ScriptMessages.h"
#include "ScriptStackLimit.h"

ScriptParser::ScriptParser(std::vector<ScriptToken> tokens) : m_tokens(std::move(tokens)) {}

ScriptParser::Nesting::Nesting(ScriptParser &parser) : m_parser(parser)
{
    // The count is raised first and lowered again before failing, because a throw from a
    // constructor never runs the destructor that would undo it. ScriptStackLimit can stop parsing
    // even below kMaxNesting.
    if (++parser.m_nesting > kMaxNesting || ScriptStackLimit::reached()) {
        --parser.m_nesting;
        parser.fail(ScriptMessages::tr("Expression or statement nested too deeply"));
    }
}

const ScriptToken &ScriptParser::token(size_t ahead) const
{
    // Lookahead past the end clamps to the last token, so every read beyond it sees that token.
    // This needs at least one token, since size() - 1 is taken unguarded.
    const size_t i = std::min(m_pos + ahead, m_tokens.size() - 1);
    return m_tokens[i];
}

bool ScriptParser::accept(const char *symbolOrKeyword)
{
    if (!at(symbolOrKeyword))
        return false;
    ++m_pos;
    return true;
}

ScriptToken ScriptParser::next()
{
    ScriptToken t = token();
    // Once on the last token the cursor stays there, so repeated calls keep returning it.
    if (m_pos < m_tokens.size() - 1)
        ++m_pos;
    return t;
}

ScriptToken ScriptParser::expect(const char *symbolOrKeyword)
{
    if (!at(symbolOrKeyword))
        failExpected(QStringLiteral("'%1'").arg(QLatin1String(symbolOrKeyword)));
    return next();
}

void ScriptParser::fail(const QString &message) const
{
    throw ScriptCompileError(message, token().line, token().column);
}

void ScriptParser::failExpected(const QString &what) const
{
    const ScriptToken &t = token();
    QString found;
    // Tokens without useful text are described by kind; any other token is quoted by its text, as
    // in "';' expected but 'end' found".
    switch (t.kind) {
    case ScriptToken::Kind::End: found = ScriptMessages::tr("end of file"); break;
    case ScriptToken::Kind::Newline: found = ScriptMessages::tr("end of line"); break;
    case ScriptToken::Kind::String: found = ScriptMessages::tr("string constant"); break;
    default: found = QStringLiteral("'%1'").arg(t.text); break;
    }
    fail(ScriptMessages::tr("%1 expected but %2 found").arg(what, found));
}

ScriptNodePtr ScriptParser::node(ScriptNodeKind kind, const ScriptToken &at)
{
    return std::make_unique<ScriptNode>(kind, at.line, at.column);
}

ScriptNodePtr ScriptParser::nameNode(const ScriptToken &identifier)
{
    ScriptNodePtr n = node(ScriptNodeKind::Name, identifier);
    n->name = identifier.text;
    n->key = identifier.key;
    return n;
}

ScriptVariable ScriptParser::declaration(const ScriptToken &name)
{
    ScriptVariable v;
    v.name = name.text;
    v.key = name.key;
    v.line = name.line;
    v.column = name.column;
    return v;
}

ScriptNodePtr ScriptParser::constant(const ScriptValue &value, const ScriptToken &at)
{
    ScriptNodePtr n = node(ScriptNodeKind::Constant, at);
    n->value = value;
    return n;
}

ScriptNodePtr ScriptParser::unary(ScriptOperator op, ScriptNodePtr operand, const ScriptToken &at)
{
    ScriptNodePtr n = node(ScriptNodeKind::Unary, at);
    n->op = op;
    n->add(std::move(operand));
    return n;
}

ScriptNodePtr ScriptParser::binary(ScriptOperator op, ScriptNodePtr left, ScriptNodePtr right, const ScriptToken &at)
{
    ScriptNodePtr n = node(ScriptNodeKind::Binary, at);
    n->op = op;
    n->add(std::move(left));
    n->add(std::move(right));
    return n;
}

ScriptNodePtr ScriptParser::literal(const ScriptToken &t)
{
    switch (t.kind) {
    case ScriptToken::Kind::Integer: return constant(ScriptValue(t.integer), t);
    case ScriptToken::Kind::Float: return constant(ScriptValue(t.number), t);
    case ScriptToken::Kind::String: return constant(ScriptValue(t.text), t);
    default: return nullptr;
    }
}

ScriptNodePtr ScriptParser::makeCall(ScriptNodePtr callee, std::vector<ScriptNodePtr> args, const ScriptToken &at) const
{
    ScriptNodePtr call;
    // A bare name becomes a routine call. A member becomes a method call whose object is taken
    // from the member's only child, kids[0]; any other callee, such as a constant, is rejected at
    // the token at.
    if (callee->kind == ScriptNodeKind::Name) {
        call = std::make_unique<ScriptNode>(ScriptNodeKind::Call, callee->line, callee->column);
    } else if (callee->kind == ScriptNodeKind::Member) {
        call = std::make_unique<ScriptNode>(ScriptNodeKind::MethodCall, callee->line, callee->column);
        // The object goes in as the call's first child, so the arguments follow it.
        call->add(std::move(callee->kids[0]));
    } else {
        throw ScriptCompileError(ScriptMessages::tr("Only routines and methods can be called"), at.line, at.column);
    }
    call->name = callee->name;
    call->key = callee->key;
    call->flags = 1;
    for (ScriptNodePtr &a : args)
        call->add(std::move(a));
    return call;
}

ScriptNodePtr ScriptParser::parseBinary(const ScriptPrecedenceTable &table, size_t level, const OperandParser &operand,
                                        const OwnOperatorParser &own)
{
    // Past the last level only the operand is left. With levels [comparisons, +, *], "a + b * c"
    // reads a at the bottom, then "+" at level 1 takes b * c from level 2, giving a + (b * c).
    if (level == table.levelCount())
        return operand();
    ScriptNodePtr left = parseBinary(table, level + 1, operand, own);
    // The right side is read only at level + 1, and the loop folds each result into left. This
    // makes a level left-associative: "a - b - c" becomes (a - b) - c.
    while (const ScriptPrecedenceTable::Operator *op = table.find(level, token())) {
        const ScriptToken t = next();
        // own is used only for operators of ScriptOperator::None, and their token is already
        // consumed when it is called.
        left = op->op == ScriptOperator::None ? own(t, std::move(left))
                                              : binary(op->op, std::move(left), parseBinary(table, level + 1, operand, own), t);
    }
    return left;
}

std::vector<ScriptNodePtr> ScriptParser::parseExpressionList()
{
    std::vector<ScriptNodePtr> items;
    // At least one expression is read, so a trailing comma demands another expression.
    do
        items.push_back(parseExpression());
    while (accept(","));
    return items;
}

ScriptNodePtr ScriptParser::parseMember(ScriptNodePtr base)
{
    // The check comes before consuming, so the error points at the offending token.
    if (token().kind != ScriptToken::Kind::Identifier)
        failExpected(ScriptMessages::tr("Identifier"));
    const ScriptToken name = next();
    ScriptNodePtr member = node(ScriptNodeKind::Member, name);
    member->name = name.text;
    member->key = name.key;
    member->add(std::move(base));
    return member;
}
