/*
 * Parses the Basic dialect by recursive descent. Tokens from ScriptLexer feed the ScriptParser
 * helpers (token, next, accept, expect, at, mark, rewind), which build ScriptNode trees. parse
 * puts Sub and Function routines into the program and every other statement into the main
 * routine's body. While a routine body is parsed, m_routine points at it, so Dim and Const go to
 * its locals rather than to the globals. Blocks end at terminator words that are left for the
 * caller to consume, and statements end at a newline, ":" or the end of input. Expressions descend
 * from logical operators through Not, the arithmetic levels and the signs to power and
 * designators; m_withDepth enables ".Member" inside With, and m_lastCallParen lets a call
 * statement re-read a parenthesised first argument.
 */
#include "BasicParser.h"

#include "ScriptCompileError.h"
#include "ScriptLexer.h"
#include "ScriptMessages.h"

#include <QSet>

using Kind = ScriptNodeKind;

BasicParser::BasicParser(const QString &source) : ScriptParser(ScriptLexer(source, ScriptDialect::Basic).tokenize()) {}

bool BasicParser::isReserved(const ScriptToken &t) const
{
    // Words not in this set, such as "option", "continue" or "error", are matched as keywords only
    // where the parser looks for them, and can otherwise serve as names.
    static const QSet<QString> reserved = {
        QStringLiteral("and"), QStringLiteral("as"), QStringLiteral("byref"), QStringLiteral("byval"),
        QStringLiteral("call"), QStringLiteral("case"), QStringLiteral("catch"), QStringLiteral("const"),
        QStringLiteral("dim"), QStringLiteral("do"), QStringLiteral("each"), QStringLiteral("else"),
        QStringLiteral("elseif"), QStringLiteral("end"), QStringLiteral("exit"), QStringLiteral("finally"),
        QStringLiteral("for"), QStringLiteral("function"), QStringLiteral("goto"), QStringLiteral("if"),
        QStringLiteral("in"), QStringLiteral("is"), QStringLiteral("loop"), QStringLiteral("mod"),
        QStringLiteral("next"), QStringLiteral("not"), QStringLiteral("on"), QStringLiteral("optional"),
        QStringLiteral("or"), QStringLiteral("preserve"), QStringLiteral("redim"), QStringLiteral("resume"),
        QStringLiteral("return"), QStringLiteral("select"), QStringLiteral("set"), QStringLiteral("step"),
        QStringLiteral("sub"), QStringLiteral("then"), QStringLiteral("throw"), QStringLiteral("to"),
        QStringLiteral("try"), QStringLiteral("until"), QStringLiteral("wend"), QStringLiteral("while"),
        QStringLiteral("with"), QStringLiteral("xor")};
    // The set is lowercase and is compared with the token's key, so the written case of a keyword
    // does not matter.
    return t.kind == ScriptToken::Kind::Identifier && reserved.contains(t.key);
}

bool BasicParser::atStatementEnd() const
{
    const ScriptToken &t = token();
    // ":" separates statements on one line, as in "a = 1: b = 2".
    return t.kind == ScriptToken::Kind::Newline || t.kind == ScriptToken::Kind::End || t.is(":");
}

bool BasicParser::atWords(const QString &words) const
{
    // Multi-word terminators such as "end if" are matched token by token from the current
    // position, without consuming anything.
    const QStringList parts = words.split(QLatin1Char(' '));
    for (int i = 0; i < parts.size(); ++i)
        if (token(size_t(i)).kind != ScriptToken::Kind::Identifier || token(size_t(i)).key != parts[i])
            return false;
    return true;
}

bool BasicParser::atAny(const QStringList &terminators) const
{
    for (const QString &words : terminators)
        if (atWords(words))
            return true;
    return false;
}

bool BasicParser::atLabel() const
{
    const ScriptToken &name = token();
    // A label is an unreserved name plus ":" that ends the line. In "x: y = 1", "x" is a statement
    // and not a label.
    if (name.kind != ScriptToken::Kind::Identifier || isReserved(name) || !token(1).is(":"))
        return false;
    const ScriptToken &after = token(2);
    return after.kind == ScriptToken::Kind::Newline || after.kind == ScriptToken::Kind::End;
}

void BasicParser::skipSeparators()
{
    while (token().kind == ScriptToken::Kind::Newline || at(":"))
        next();
}

void BasicParser::endStatement()
{
    // Only checks the position; the separator is left for skipSeparators in the calling loop.
    if (!atStatementEnd())
        failExpected(ScriptMessages::tr("End of statement"));
}

ScriptToken BasicParser::expectIdentifier()
{
    if (token().kind != ScriptToken::Kind::Identifier || isReserved(token()))
        failExpected(ScriptMessages::tr("Identifier"));
    return next();
}

void BasicParser::expectWords(const char *first, const char *second)
{
    // Consumes both words of closers such as "End If", in order.
    expect(first);
    expect(second);
}

std::unique_ptr<ScriptProgram> BasicParser::parse()
{
    auto program = std::make_unique<ScriptProgram>();
    m_program = program.get();
    program->main = std::make_unique<ScriptRoutine>();
    ScriptNodePtr body = node(Kind::Block, token());
    for (;;) {
        skipSeparators();
        if (token().kind == ScriptToken::Kind::End)
            break;
        // A "Public" or "Private" in front of Sub or Function is dropped. Elsewhere at top level,
        // parseStatement treats these words as declarations.
        if ((at("public") || at("private")) && (at("sub", 1) || at("function", 1)))
            next();
        // Option lines are skipped up to the end of the statement and leave no node.
        if (at("option")) {
            while (!atStatementEnd())
                next();
        } else if (at("sub") || at("function")) {
            program->routines.push_back(parseRoutine());
        } else if (ScriptNodePtr statement = parseStatement()) {
            body->add(std::move(statement));
        }
        // A routine too must be followed by a line end after its "End Sub" or "End Function".
        endStatement();
    }
    program->main->body = std::move(body);
    return program;
}

std::unique_ptr<ScriptRoutine> BasicParser::parseRoutine()
{
    auto routine = std::make_unique<ScriptRoutine>();
    // next() consumes the "sub" or "function" keyword, and that keyword decides the kind of
    // routine.
    const bool isFunction = next().is("function");
    routine->isFunction = isFunction;
    const ScriptToken name = expectIdentifier();
    routine->name = name.text;
    routine->key = name.key;
    routine->line = name.line;
    routine->column = name.column;
    if (accept("(")) {
        if (!at(")")) {
            do {
                // An Optional parameter without "= value" gets an empty ScriptValue as its
                // default.
                const bool optional = accept("optional");
                // By reference unless ByVal is written, as Basic passes arguments.
                const bool byRef = !accept("byval");
                if (byRef)
                    accept("byref");
                const ScriptToken paramName = expectIdentifier();
                ScriptVariable p = declaration(paramName);
                p.byRef = byRef;
                // "a()" marks an array parameter. Its type clause names the element type (Variant
                // when absent), and it gets one open dimension.
                const bool isArray = accept("(");
                if (isArray)
                    expect(")");
                p.syntax = parseTypeClause();
                if (isArray) {
                    auto array = std::make_shared<ScriptTypeSyntax>();
                    array->kind = ScriptTypeSyntax::Kind::Array;
                    array->dimensions.push_back({});
                    array->element = p.syntax ? p.syntax : ScriptTypeSyntax::named(QStringLiteral("Variant"));
                    p.syntax = array;
                }
                if (accept("="))
                    p.init = parseExpression();
                else if (optional)
                    p.init = constant(ScriptValue(), paramName);
                routine->params.push_back(std::move(p));
            } while (accept(","));
        }
        expect(")");
    }
    if (isFunction)
        routine->resultSyntax = parseTypeClause();
    endStatement();
    // Set only for the body, so Dim and Const inside go to this routine's locals, and "Public" or
    // "Private" there is not read as a declaration.
    m_routine = routine.get();
    // parseBlock stops in front of "End Sub" or "End Function", and expectWords then consumes it.
    routine->body = parseBlock({isFunction ? QStringLiteral("end function") : QStringLiteral("end sub")});
    m_routine = nullptr;
    expectWords("end", isFunction ? "function" : "sub");
    return routine;
}

std::shared_ptr<ScriptTypeSyntax> BasicParser::parseTypeClause()
{
    if (!accept("as"))
        return nullptr;
    // "As New T" keeps only the type name; "New" is dropped.
    accept("new");
    if (token().kind != ScriptToken::Kind::Identifier)
        failExpected(ScriptMessages::tr("Type name"));
    const ScriptToken type = next();
    return ScriptTypeSyntax::named(type.text, type.line, type.column);
}

std::shared_ptr<ScriptTypeSyntax> BasicParser::parseDimensions()
{
    auto array = std::make_shared<ScriptTypeSyntax>();
    array->kind = ScriptTypeSyntax::Kind::Array;
    array->line = token().line;
    array->column = token().column;
    expect("(");
    // "()" gives one open dimension. "(5, 3)" gives two entries, each built from 0 and the written
    // number.
    if (at(")")) {
        array->dimensions.push_back({});
    } else {
        do {
            // The minus is taken first so that "-1" is reported at the number, with the same
            // message as any non-literal bound.
            const bool negative = accept("-");
            const ScriptToken bound = next();
            if (bound.kind != ScriptToken::Kind::Integer || negative)
                throw ScriptCompileError(ScriptMessages::tr("Integer constant expected"), bound.line, bound.column);
            array->dimensions.push_back({true, 0, bound.integer});
        } while (accept(","));
    }
    expect(")");
    return array;
}

ScriptNodePtr BasicParser::parseDim(std::vector<ScriptVariable> &into, bool isConst)
{
    // next() consumes the Dim, Const, Public or Private word. The returned block collects only
    // assignments for initialisers, such as "Dim a, b = 2", which declares two variables and
    // yields one Assign.
    ScriptNodePtr block = node(Kind::Block, next());
    do {
        const ScriptToken name = expectIdentifier();
        ScriptVariable v = declaration(name);
        std::shared_ptr<ScriptTypeSyntax> array;
        // Constants cannot be arrays, so for them "(" is not read as dimensions.
        if (!isConst && at("("))
            array = parseDimensions();
        v.syntax = parseTypeClause();
        if (array) {
            array->element = v.syntax ? v.syntax : ScriptTypeSyntax::named(QStringLiteral("Variant"));
            v.syntax = array;
        }
        // A Const needs "=", and its value is kept as the variable's init. A Dim value becomes an
        // assignment that runs where the Dim stands.
        if (isConst) {
            expect("=");
            v.isConst = true;
            v.init = parseExpression();
        } else if (at("=")) {
            const ScriptToken assignAt = next();
            ScriptNodePtr assign = node(Kind::Assign, assignAt);
            assign->add(nameNode(name));
            assign->add(parseExpression());
            block->add(std::move(assign));
        }
        into.push_back(std::move(v));
    } while (accept(","));
    return block;
}

ScriptNodePtr BasicParser::parseBlock(const QStringList &terminators)
{
    ScriptNodePtr block = node(Kind::Block, token());
    for (;;) {
        skipSeparators();
        // The terminator is left unconsumed for the caller, which checks which one ended the
        // block.
        if (atAny(terminators))
            return block;
        if (token().kind == ScriptToken::Kind::End)
            failExpected(QStringLiteral("'%1'").arg(terminators.last()));
        if (ScriptNodePtr statement = parseStatement())
            block->add(std::move(statement));
        endStatement();
    }
}

ScriptNodePtr BasicParser::parseInlineStatements()
{
    // Reads the statements of a single-line If, as in "If x Then a = 1: b = 2 Else c = 3". It
    // stops when no ":" follows, or when a ":" is followed by Else or the end of the line.
    ScriptNodePtr block = node(Kind::Block, token());
    for (;;) {
        if (ScriptNodePtr statement = parseStatement())
            block->add(std::move(statement));
        if (!accept(":"))
            return block;
        if (at("else") || token().kind == ScriptToken::Kind::Newline || token().kind == ScriptToken::Kind::End)
            return block;
    }
}

ScriptNodePtr BasicParser::parseStatement()
{
    Nesting nesting(*this);
    const ScriptToken t = token();
    if (atLabel()) {
        ScriptNodePtr label = node(Kind::Label, next());
        label->name = t.text;
        label->key = t.key;
        return label;
    }
    if (t.is("if")) return parseIf();
    if (t.is("for")) return parseFor();
    if (t.is("do")) return parseDo();
    if (t.is("while")) return parseWhile();
    if (t.is("select")) return parseSelect();
    if (t.is("try")) return parseTry();
    if (t.is("exit")) return parseExit();
    if (t.is("redim")) return parseReDim();
    if (t.is("on")) return parseOnError();
    if (t.is("with")) return parseWith();
    // Dim and Const are allowed anywhere. Public and Private declare only outside routines; inside
    // one they fall through to a call statement.
    if (t.is("dim") || t.is("const") || ((t.is("public") || t.is("private")) && !m_routine)) {
        std::vector<ScriptVariable> &into = m_routine ? m_routine->locals : m_program->globals;
        // "Public Dim" and "Private Const" skip the modifier so that parseDim sees Dim or Const.
        // For "Private x", parseDim consumes "private" itself.
        if ((t.is("public") || t.is("private")) && (at("dim", 1) || at("const", 1)))
            next();
        return parseDim(into, at("const"));
    }
    if (accept("resume")) {
        if (!accept("next"))
            fail(ScriptMessages::tr("Only 'Resume Next' is supported"));
        return node(Kind::Resume, t);
    }
    if (accept("goto"))
        fail(ScriptMessages::tr("GoTo is only supported in 'On Error GoTo'"));
    if (accept("return")) {
        ScriptNodePtr exit = node(Kind::Exit, t);
        // "Return" takes a value unless the statement ends there, including before the Else of a
        // single-line If.
        if (!atStatementEnd() && !at("else"))
            exit->add(parseExpression());
        return exit;
    }
    if (accept("throw")) {
        ScriptNodePtr raise = node(Kind::Raise, t);
        if (!atStatementEnd())
            raise->add(parseExpression());
        return raise;
    }
    if (accept("continue")) {
        // The loop word after Continue is consumed but not recorded in the node.
        if (at("for") || at("do") || at("while"))
            next();
        return node(Kind::Continue, t);
    }
    return parseCallStatement(t);
}

ScriptNodePtr BasicParser::parseCallStatement(const ScriptToken &start)
{
    // "Call" is remembered because it turns off assignment and the argument re-reading below.
    // "Set" is simply dropped.
    const bool isCall = accept("call");
    accept("set");
    const ScriptToken first = token();
    ScriptNodePtr target;
    // Reset so that only parentheses read in this statement's target count below.
    m_lastCallParen = 0;
    if (at(".") && m_withDepth > 0) {
        next();
        target = parseDesignator(parseMember(node(Kind::WithObject, first)));
    } else {
        if (first.kind != ScriptToken::Kind::Identifier || isReserved(first))
            failExpected(ScriptMessages::tr("Statement"));
        target = parseDesignator(nameNode(next()));
    }
    if (!isCall && at("=")) {
        const ScriptToken assignAt = next();
        ScriptNodePtr assign = node(Kind::Assign, assignAt);
        assign->add(std::move(target));
        assign->add(parseExpression());
        return assign;
    }
    if (!atStatementEnd() && !at("else")) {
        // "Print ("a") & "b"": parentheses followed by more of the statement belong to the first argument.
        if (!isCall && (target->kind == Kind::Call || target->kind == Kind::MethodCall) && m_lastCallParen > 0) {
            rewind(m_lastCallParen);
            ScriptNodePtr callee = std::make_unique<ScriptNode>(target->kind == Kind::Call ? Kind::Name : Kind::Member,
                                                                target->line, target->column);
            callee->name = target->name;
            callee->key = target->key;
            if (target->kind == Kind::MethodCall)
                callee->add(std::move(target->kids[0]));
            target = std::move(callee);
        }
        // Only a bare name or member can take arguments without parentheses. Any other target with
        // more text after it is an error.
        if (target->kind != Kind::Name && target->kind != Kind::Member)
            failExpected(ScriptMessages::tr("End of statement"));
        target = makeCall(std::move(target), parseExpressionList(), first);
    } else if (!isCall && target->kind == Kind::Call && m_lastCallParen > 0 && target->kids.size() == 1) {
        // "Sub1 (v)" without Call: the parentheses enclose the argument, which goes by value.
        target->kids[0] = byValue(std::move(target->kids[0]));
    }
    // The statement is placed at its first token, before any Call or Set.
    ScriptNodePtr statement = node(Kind::ExprStatement, start);
    statement->add(std::move(target));
    return statement;
}

ScriptNodePtr BasicParser::parseIf()
{
    ScriptNodePtr n = node(Kind::If, next());
    n->add(parseExpression());
    expect("then");
    // The single-line form is chosen when anything follows Then on the same line, or when a ":"
    // comes right after it.
    if (!atStatementEnd() || at(":")) {
        accept(":");
        n->add(parseInlineStatements());
        // Kids: the condition, the then part, and the else part, which is null when there is no
        // Else.
        n->add(accept("else") ? parseInlineStatements() : nullptr);
        return n;
    }
    n->add(parseBlock({QStringLiteral("elseif"), QStringLiteral("else"), QStringLiteral("end if")}));
    // ElseIf branches nest as the else part of the previous If; they are collected first so that each
    // If gets its depth from its finished kids.
    std::vector<ScriptNodePtr> chain;
    ScriptNodePtr elsePart;
    for (;;) {
        const ScriptToken t = token();
        if (accept("elseif")) {
            ScriptNodePtr elseIf = node(Kind::If, t);
            elseIf->add(parseExpression());
            expect("then");
            elseIf->add(parseBlock({QStringLiteral("elseif"), QStringLiteral("else"), QStringLiteral("end if")}));
            chain.push_back(std::move(elseIf));
        } else {
            if (accept("else"))
                elsePart = parseBlock({QStringLiteral("end if")});
            break;
        }
    }
    expectWords("end", "if");
    // Walks backwards so that each ElseIf takes the part after it as its else. For "If a … ElseIf
    // b … ElseIf c … Else d", c gets d, b gets c, and the If gets b.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->add(std::move(elsePart));
        elsePart = std::move(*it);
    }
    n->add(std::move(elsePart));
    return n;
}

ScriptNodePtr BasicParser::parseFor()
{
    const ScriptToken t = next();
    if (accept("each")) {
        ScriptNodePtr n = node(Kind::ForEach, t);
        n->add(nameNode(expectIdentifier()));
        expect("in");
        n->add(parseExpression());
        n->add(parseBlock({QStringLiteral("next")}));
        expect("next");
        // A counter name after Next is skipped and not checked against the loop variable.
        if (token().kind == ScriptToken::Kind::Identifier && !isReserved(token()))
            next();
        return n;
    }
    ScriptNodePtr n = node(Kind::For, t);
    const ScriptToken variable = expectIdentifier();
    n->add(nameNode(variable));
    expect("=");
    n->add(parseExpression());
    expect("to");
    n->add(parseExpression());
    // For kids, in order: the variable, the start, the end, the step (null when absent) and the
    // body.
    n->add(accept("step") ? parseExpression() : nullptr);
    n->add(parseBlock({QStringLiteral("next")}));
    expect("next");
    if (token().kind == ScriptToken::Kind::Identifier && !isReserved(token()))
        next();
    return n;
}

ScriptNodePtr BasicParser::parseDo()
{
    ScriptNodePtr n = node(Kind::Loop, next());
    // Loop kids: the pre-condition or null, the body, and the post-condition or null. Flag 1 marks
    // the pre-condition as Until and flag 2 the post-condition, so "Do … Loop Until x" gives null,
    // body, x with flags 2.
    if (accept("while")) {
        n->add(parseExpression());
    } else if (accept("until")) {
        n->add(parseExpression());
        n->flags |= 1;
    } else {
        n->add(nullptr);
    }
    n->add(parseBlock({QStringLiteral("loop")}));
    expect("loop");
    if (accept("while")) {
        n->add(parseExpression());
    } else if (accept("until")) {
        n->add(parseExpression());
        n->flags |= 2;
    } else {
        n->add(nullptr);
    }
    return n;
}

ScriptNodePtr BasicParser::parseWhile()
{
    // The same Loop shape as Do While, with no post-condition. The loop may close with either
    // "Wend" or "End While".
    ScriptNodePtr n = node(Kind::Loop, next());
    n->add(parseExpression());
    n->add(parseBlock({QStringLiteral("wend"), QStringLiteral("end while")}));
    n->add(nullptr);
    if (!accept("wend"))
        expectWords("end", "while");
    return n;
}

ScriptNodePtr BasicParser::parseSelect()
{
    ScriptNodePtr n = node(Kind::Case, next());
    expect("case");
    n->add(parseExpression());
    endStatement();
    skipSeparators();
    // After the Select line only Case lines may follow. parseBlock stops at the next "case" or
    // "end select" to end each branch.
    while (at("case")) {
        ScriptNodePtr branch = node(Kind::CaseBranch, next());
        if (accept("else")) {
            // Flag 1 marks Case Else, which has no tests; the branch block is always its last kid.
            branch->flags = 1;
        } else {
            do {
                const ScriptToken t = token();
                if (accept("is")) {
                    ScriptNodePtr is = node(Kind::CaseIs, t);
                    static const ScriptPrecedenceTable::Level comparisons = ScriptPrecedenceTable::comparisons();
                    const ScriptToken op = next();
                    const ScriptPrecedenceTable::Operator *comparison = ScriptPrecedenceTable::find(comparisons, op);
                    if (!comparison)
                        throw ScriptCompileError(ScriptMessages::tr("Comparison operator expected"), op.line, op.column);
                    is->op = comparison->op;
                    // Level 1 starts below the comparisons, so in "Case Is > 5 & x" the right side
                    // is 5 & x, and a second comparison cannot follow.
                    is->add(parseArithmetic(1));
                    branch->add(std::move(is));
                    // In a do-while loop, continue jumps to the accept(",") condition, so further
                    // tests after an Is test are still read.
                    continue;
                }
                ScriptNodePtr low = parseExpression();
                // "Case 1 To 5" becomes a Range node holding the low and the high value.
                if (accept("to")) {
                    ScriptNodePtr range = node(Kind::Range, t);
                    range->add(std::move(low));
                    range->add(parseExpression());
                    branch->add(std::move(range));
                } else {
                    branch->add(std::move(low));
                }
            } while (accept(","));
        }
        branch->add(parseBlock({QStringLiteral("case"), QStringLiteral("end select")}));
        n->add(std::move(branch));
    }
    expectWords("end", "select");
    return n;
}

ScriptNodePtr BasicParser::parseTry()
{
    const ScriptToken t = next();
    const QStringList parts = {QStringLiteral("catch"), QStringLiteral("finally"), QStringLiteral("end try")};
    ScriptNodePtr body = parseBlock(parts);
    // With Catch, the body and its handlers are wrapped in TryExcept. A Finally then wraps that
    // whole node in TryFinally, so Try … Catch … Finally gives TryFinally(TryExcept(…), finally
    // block).
    if (at("catch")) {
        ScriptNodePtr tryExcept = node(Kind::TryExcept, t);
        tryExcept->add(std::move(body));
        while (at("catch")) {
            ScriptNodePtr handler = node(Kind::ExceptHandler, next());
            if (!atStatementEnd()) {
                const ScriptToken name = expectIdentifier();
                handler->name = name.text;
                // Flag 1 marks a handler that names a variable; after "As", key holds the type's
                // key.
                handler->flags = 1;
                if (accept("as")) {
                    if (token().kind != ScriptToken::Kind::Identifier)
                        failExpected(ScriptMessages::tr("Type name"));
                    handler->key = next().key;
                }
            }
            // Each handler block ends at the next Catch, at Finally or at End Try.
            handler->add(parseBlock(parts));
            tryExcept->add(std::move(handler));
        }
        body = std::move(tryExcept);
    }
    if (accept("finally")) {
        ScriptNodePtr tryFinally = node(Kind::TryFinally, t);
        tryFinally->add(std::move(body));
        tryFinally->add(parseBlock({QStringLiteral("end try")}));
        body = std::move(tryFinally);
    }
    expectWords("end", "try");
    return body;
}

ScriptNodePtr BasicParser::parseExit()
{
    const ScriptToken t = next();
    // Exit Sub and Exit Function make the same Exit node as a Return with no value; the loop exits
    // make a Break node without the loop word.
    if (accept("sub") || accept("function"))
        return node(Kind::Exit, t);
    if (accept("for") || accept("do") || accept("while"))
        return node(Kind::Break, t);
    failExpected(ScriptMessages::tr("'Sub', 'Function', 'For', 'Do' or 'While'"));
}

ScriptNodePtr BasicParser::parseReDim()
{
    const ScriptToken t = next();
    // Preserve is accepted and leaves no mark on the node.
    accept("preserve");
    ScriptNodePtr block = node(Kind::Block, t);
    do {
        const ScriptToken name = expectIdentifier();
        expect("(");
        ScriptNodePtr call = node(Kind::Call, t);
        call->name = QStringLiteral("SetLength");
        call->key = QStringLiteral("setlength");
        call->flags = 1;
        call->add(nameNode(name));
        do
            call->add(binary(ScriptOperator::Add, parseExpression(), constant(ScriptValue(1), t), t));
        while (accept(","));
        expect(")");
        // A type clause after ReDim is read and discarded.
        parseTypeClause();
        ScriptNodePtr statement = node(Kind::ExprStatement, t);
        statement->add(std::move(call));
        block->add(std::move(statement));
    } while (accept(","));
    return block;
}

ScriptNodePtr BasicParser::parseOnError()
{
    ScriptNodePtr n = node(Kind::OnError, next());
    expect("error");
    // Flags: 1 for Resume Next, 2 for GoTo a label, and 0 for GoTo 0.
    if (accept("resume")) {
        expect("next");
        n->flags = 1;
        return n;
    }
    expect("goto");
    const ScriptToken target = next();
    if (target.kind == ScriptToken::Kind::Integer && target.integer == 0)
        return n;
    if (target.kind != ScriptToken::Kind::Identifier || isReserved(target))
        throw ScriptCompileError(ScriptMessages::tr("Label expected"), target.line, target.column);
    n->flags = 2;
    n->name = target.text;
    n->key = target.key;
    return n;
}

ScriptNodePtr BasicParser::parseWith()
{
    ScriptNodePtr n = node(Kind::With, next());
    n->add(parseExpression());
    // The With expression itself is read before the count rises, so at the outermost With it
    // cannot start with ".".
    ++m_withDepth;
    n->add(parseBlock({QStringLiteral("end with")}));
    --m_withDepth;
    expectWords("end", "with");
    return n;
}

namespace {

// Above Not.
const ScriptPrecedenceTable &logicalOperators()
{
    // Level 0 binds loosest: Xor, then Or, then And. OrElse and AndAlso build the same operators
    // as Or and And.
    static const ScriptPrecedenceTable table = {
        {{"xor", ScriptOperator::Xor}},
        {{"or", ScriptOperator::Or}, {"orelse", ScriptOperator::Or}},
        {{"and", ScriptOperator::And}, {"andalso", ScriptOperator::And}},
    };
    return table;
}

// Between Not and the signs.
const ScriptPrecedenceTable &arithmeticOperators()
{
    static const ScriptPrecedenceTable table = {
        ScriptPrecedenceTable::comparisons({{"is", ScriptOperator::Is}}),
        {{"&", ScriptOperator::Concat}},
        {{"+", ScriptOperator::Add}, {"-", ScriptOperator::Subtract}},
        {{"mod", ScriptOperator::Modulo}},
        {{"\\", ScriptOperator::IntDivide}},
        {{"*", ScriptOperator::Multiply}, {"/", ScriptOperator::Divide}},
    };
    return table;
}

// Below the signs; the exponent may have a sign of its own.
const ScriptPrecedenceTable &powerOperators()
{
    // The node for "^" is built by the combining function that parseUnary passes along with this
    // table.
    static const ScriptPrecedenceTable table = {{{"^", ScriptOperator::None}}};
    return table;
}

} // namespace

ScriptNodePtr BasicParser::parseExpression()
{
    Nesting nesting(*this);
    return parseBinary(logicalOperators(), 0, [this] { return parseNot(); });
}

ScriptNodePtr BasicParser::parseNot()
{
    Nesting nesting(*this);
    const ScriptToken t = token();
    // Not sits above the arithmetic levels, so "Not a = b" reads as Not (a = b).
    if (accept("not"))
        return unary(ScriptOperator::Not, parseNot(), t);
    return parseArithmetic(0);
}

ScriptNodePtr BasicParser::parseArithmetic(size_t level)
{
    return parseBinary(arithmeticOperators(), level, [this] { return parseUnary(); });
}

ScriptNodePtr BasicParser::parseUnary()
{
    Nesting nesting(*this);
    const ScriptToken t = token();
    // A leading minus covers the power as well: "-2 ^ 2" is Negate(2 ^ 2), which is -4. A plus
    // sign is dropped.
    if (accept("-"))
        return unary(ScriptOperator::Negate, parseUnary(), t);
    if (accept("+"))
        return parseUnary();
    return parseBinary(powerOperators(), 0, [this] { return parsePrimary(); }, [this](const ScriptToken &op, ScriptNodePtr left) {
        const ScriptToken sign = token();
        // Only the exponent may carry its own minus, as in "2 ^ -1", which becomes Power(2,
        // Negate(1)).
        ScriptNodePtr right = accept("-") ? unary(ScriptOperator::Negate, parsePrimary(), sign) : parsePrimary();
        return binary(ScriptOperator::Power, std::move(left), std::move(right), op);
    });
}

ScriptNodePtr BasicParser::parsePrimary()
{
    const ScriptToken t = token();
    if (ScriptNodePtr value = literal(t)) {
        next();
        return value;
    }
    if (accept("(")) {
        // A parenthesised name or call is wrapped as ByValue so that it is not passed by
        // reference. Indexes or members may still follow, as in "(a)(1)".
        ScriptNodePtr inner = byValue(parseExpression());
        expect(")");
        return parseDesignator(std::move(inner));
    }
    if (at(".") && m_withDepth > 0) {
        next();
        return parseDesignator(parseMember(node(Kind::WithObject, t)));
    }
    if (t.kind == ScriptToken::Kind::Identifier && !isReserved(t))
        return parseDesignator(nameNode(next()));
    failExpected(ScriptMessages::tr("Expression"));
}

ScriptNodePtr BasicParser::parseDesignator(ScriptNodePtr base)
{
    for (;;) {
        const ScriptToken t = token();
        // Inside With, " .Member" after a blank starts an argument ("Print .Count").
        if (t.is(".") && t.spaceBefore && m_withDepth > 0)
            return base;
        if (accept(".")) {
            base = parseMember(std::move(base));
        } else if (at("(") && (base->kind == Kind::Name || base->kind == Kind::Member)) {
            const size_t paren = mark();
            next();
            std::vector<ScriptNodePtr> args;
            if (!at(")"))
                args = parseExpressionList();
            expect(")");
            base = makeCall(std::move(base), std::move(args), t);
            // Set after the arguments are read, so the outer call's "(" replaces the marks of any
            // calls inside the argument list.
            m_lastCallParen = paren;
        } else if (at("(")) {
            next();
            // After any other expression, the parentheses index it, and each value nests one more
            // Index: "f(1)(2, 3)" becomes Index(Index(f(1), 2), 3).
            std::vector<ScriptNodePtr> indexes = parseExpressionList();
            expect(")");
            for (ScriptNodePtr &i : indexes) {
                ScriptNodePtr index = node(Kind::Index, t);
                index->add(std::move(base));
                index->add(std::move(i));
                base = std::move(index);
            }
        } else {
            return base;
        }
    }
}

ScriptNodePtr BasicParser::byValue(ScriptNodePtr expression)
{
    const Kind kind = expression->kind;
    // Only names, calls, indexes and members are wrapped; literals and operator results are
    // returned as they are.
    if (kind != Kind::Name && kind != Kind::Call && kind != Kind::Index && kind != Kind::Member && kind != Kind::MethodCall)
        return expression;
    auto wrapped = std::make_unique<ScriptNode>(Kind::ByValue, expression->line, expression->column);
    wrapped->add(std::move(expression));
    return wrapped;
}
