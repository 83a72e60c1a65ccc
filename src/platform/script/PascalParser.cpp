#include "PascalParser.h"

#include "ScriptCompileError.h"
#include "ScriptLexer.h"

#include <QSet>

using Kind = ScriptNodeKind;

PascalParser::PascalParser(const QString &source) : ScriptParser(ScriptLexer(source, ScriptDialect::Pascal).tokenize()) {}

bool PascalParser::isReserved(const ScriptToken &t) const
{
    static const QSet<QString> reserved = {
        QStringLiteral("and"), QStringLiteral("array"), QStringLiteral("as"), QStringLiteral("begin"),
        QStringLiteral("case"), QStringLiteral("const"), QStringLiteral("div"), QStringLiteral("do"),
        QStringLiteral("downto"), QStringLiteral("else"), QStringLiteral("end"), QStringLiteral("except"),
        QStringLiteral("finally"), QStringLiteral("for"), QStringLiteral("function"), QStringLiteral("if"),
        QStringLiteral("in"), QStringLiteral("is"), QStringLiteral("mod"), QStringLiteral("nil"),
        QStringLiteral("not"), QStringLiteral("of"), QStringLiteral("or"), QStringLiteral("procedure"),
        QStringLiteral("program"), QStringLiteral("raise"), QStringLiteral("repeat"), QStringLiteral("shl"),
        QStringLiteral("shr"), QStringLiteral("then"), QStringLiteral("to"), QStringLiteral("try"),
        QStringLiteral("type"), QStringLiteral("until"), QStringLiteral("uses"), QStringLiteral("var"),
        QStringLiteral("while"), QStringLiteral("with"), QStringLiteral("xor")};
    return t.kind == ScriptToken::Kind::Identifier && reserved.contains(t.key);
}

ScriptToken PascalParser::expectIdentifier()
{
    if (token().kind != ScriptToken::Kind::Identifier || isReserved(token()))
        failExpected(QStringLiteral("Identifier"));
    return next();
}

std::unique_ptr<ScriptProgram> PascalParser::parse()
{
    auto program = std::make_unique<ScriptProgram>();
    program->main = std::make_unique<ScriptRoutine>();
    if (accept("program")) {
        expectIdentifier();
        expect(";");
    }
    if (accept("uses")) {
        do {
            expectIdentifier();
            while (accept("."))
                expectIdentifier();
        } while (accept(","));
        expect(";");
    }
    for (;;) {
        if (accept("var"))
            parseVarSection(program->globals);
        else if (accept("const"))
            parseConstSection(program->globals);
        else if (at("procedure") || at("function"))
            program->routines.push_back(parseRoutine());
        else if (at("type"))
            fail(QStringLiteral("Type declarations are not supported"));
        else
            break;
    }
    const ScriptToken start = token();
    program->main->line = start.line;
    program->main->column = start.column;
    if (at("begin")) {
        program->main->body = parseBeginEnd();
        if (!accept("."))
            accept(";");
        if (token().kind != ScriptToken::Kind::End && !at("."))
            failExpected(QStringLiteral("'.'"));
    } else {
        program->main->body = parseStatementList({});
        if (token().kind != ScriptToken::Kind::End)
            failExpected(QStringLiteral("Statement"));
    }
    return program;
}

void PascalParser::parseVarSection(std::vector<ScriptVariable> &into)
{
    while (token().kind == ScriptToken::Kind::Identifier && !isReserved(token())) {
        std::vector<ScriptToken> names{expectIdentifier()};
        while (accept(","))
            names.push_back(expectIdentifier());
        expect(":");
        ScriptVariable type;
        parseType(type);
        ScriptNodePtr init;
        if (names.size() == 1 && accept("="))
            init = parseExpression();
        expect(";");
        for (const ScriptToken &name : names) {
            ScriptVariable v;
            v.name = name.text;
            v.key = name.key;
            v.line = name.line;
            v.column = name.column;
            copyType(type, v);
            v.init = std::move(init);
            into.push_back(std::move(v));
        }
    }
}

void PascalParser::parseConstSection(std::vector<ScriptVariable> &into)
{
    while (token().kind == ScriptToken::Kind::Identifier && !isReserved(token())) {
        const ScriptToken name = expectIdentifier();
        ScriptVariable v;
        v.name = name.text;
        v.key = name.key;
        v.line = name.line;
        v.column = name.column;
        v.isConst = true;
        if (accept(":")) {
            parseType(v);
            v.isConst = false; // a typed constant is an initialised variable
        }
        expect("=");
        v.init = parseExpression();
        expect(";");
        const ScriptNode *init = v.init.get();
        if (init->kind == Kind::Constant && init->value.type() == ScriptValue::Type::Integer)
            m_integerConstants.insert(v.key, init->value.toInt());
        else if (init->kind == Kind::Unary && init->op == ScriptOperator::Negate && init->kids[0]->kind == Kind::Constant
                 && init->kids[0]->value.type() == ScriptValue::Type::Integer)
            m_integerConstants.insert(v.key, -init->kids[0]->value.toInt());
        into.push_back(std::move(v));
    }
}

void PascalParser::parseType(ScriptVariable &variable)
{
    if (accept("array")) {
        variable.isArray = true;
        if (accept("[")) {
            variable.isStaticArray = true;
            variable.low = parseConstInteger();
            expect("..");
            variable.high = parseConstInteger();
            expect("]");
            if (variable.high < variable.low)
                fail(QStringLiteral("Invalid array bounds"));
        }
        expect("of");
        if (at("array"))
            fail(QStringLiteral("Arrays of arrays are not supported"));
        ScriptVariable element;
        parseType(element);
        variable.elementKey = element.typeKey;
        return;
    }
    if (token().kind != ScriptToken::Kind::Identifier)
        failExpected(QStringLiteral("Type name"));
    variable.typeKey = next().key;
    if (variable.typeKey == QLatin1String("string") && accept("[")) {
        parseConstInteger();
        expect("]");
    }
}

qint64 PascalParser::parseConstInteger()
{
    const bool negative = accept("-");
    const ScriptToken t = next();
    qint64 value = 0;
    if (t.kind == ScriptToken::Kind::Integer)
        value = t.integer;
    else if (t.kind == ScriptToken::Kind::Identifier && m_integerConstants.contains(t.key))
        value = m_integerConstants.value(t.key);
    else
        throw ScriptCompileError(QStringLiteral("Integer constant expected"), t.line, t.column);
    return negative ? -value : value;
}

std::unique_ptr<ScriptRoutine> PascalParser::parseRoutine()
{
    auto routine = std::make_unique<ScriptRoutine>();
    routine->isFunction = next().is("function");
    const ScriptToken name = expectIdentifier();
    routine->name = name.text;
    routine->key = name.key;
    routine->line = name.line;
    routine->column = name.column;
    if (accept("(")) {
        if (!at(")"))
            parseParams(*routine);
        expect(")");
    }
    if (routine->isFunction && accept(":")) {
        ScriptVariable result;
        parseType(result);
        if (result.isArray)
            fail(QStringLiteral("Functions cannot return arrays"));
        routine->resultTypeKey = result.typeKey;
    }
    expect(";");
    while (at("forward") || at("overload") || at("stdcall") || at("register")) {
        const bool forward = next().is("forward");
        expect(";");
        if (forward)
            return routine;
    }
    for (;;) {
        if (accept("var"))
            parseVarSection(routine->locals);
        else if (accept("const"))
            parseConstSection(routine->locals);
        else if (at("procedure") || at("function"))
            fail(QStringLiteral("Nested routines are not supported"));
        else
            break;
    }
    routine->body = parseBeginEnd();
    if (token().kind != ScriptToken::Kind::End)
        expect(";");
    return routine;
}

void PascalParser::parseParams(ScriptRoutine &routine)
{
    do {
        const bool byRef = accept("var") || accept("out");
        if (!byRef)
            accept("const");
        std::vector<ScriptToken> names{expectIdentifier()};
        while (accept(","))
            names.push_back(expectIdentifier());
        ScriptVariable type;
        if (accept(":"))
            parseType(type);
        ScriptNodePtr defaultValue;
        if (names.size() == 1 && accept("="))
            defaultValue = parseExpression();
        for (const ScriptToken &name : names) {
            ScriptVariable p;
            p.name = name.text;
            p.key = name.key;
            p.line = name.line;
            p.column = name.column;
            p.byRef = byRef;
            copyType(type, p);
            p.init = std::move(defaultValue);
            routine.params.push_back(std::move(p));
        }
    } while (accept(";"));
}

ScriptNodePtr PascalParser::parseBeginEnd()
{
    expect("begin");
    ScriptNodePtr block = parseStatementList({"end"});
    expect("end");
    return block;
}

ScriptNodePtr PascalParser::parseStatementList(std::initializer_list<const char *> terminators)
{
    ScriptNodePtr block = node(Kind::Block, token());
    for (;;) {
        for (const char *t : terminators)
            if (at(t))
                return block;
        if (token().kind == ScriptToken::Kind::End)
            return block;
        if (ScriptNodePtr statement = parseStatement())
            block->kids.push_back(std::move(statement));
        if (!accept(";"))
            return block;
    }
}

ScriptNodePtr PascalParser::parseStatement()
{
    const ScriptToken t = token();
    if (t.is(";") || t.is("end") || t.is("until") || t.is("except") || t.is("finally") || t.is("else")
        || t.kind == ScriptToken::Kind::End)
        return nullptr;
    if (t.is("begin"))
        return parseBeginEnd();
    if (t.is("if"))
        return parseIf();
    if (t.is("for"))
        return parseFor();
    if (t.is("case"))
        return parseCase();
    if (t.is("try"))
        return parseTry();
    if (t.is("with"))
        return parseWith();
    if (accept("while")) {
        ScriptNodePtr loop = node(Kind::Loop, t);
        loop->kids.push_back(parseExpression());
        expect("do");
        ScriptNodePtr body = parseStatement();
        loop->kids.push_back(body ? std::move(body) : node(Kind::Block, t));
        loop->kids.push_back(nullptr);
        return loop;
    }
    if (accept("repeat")) {
        ScriptNodePtr loop = node(Kind::Loop, t);
        loop->kids.push_back(nullptr);
        loop->kids.push_back(parseStatementList({"until"}));
        expect("until");
        loop->kids.push_back(parseExpression());
        loop->flags = 2;
        return loop;
    }
    if (accept("raise")) {
        ScriptNodePtr raise = node(Kind::Raise, t);
        if (!at(";") && !at("end") && !at("else") && !at("except") && !at("finally") && !at("until")
            && token().kind != ScriptToken::Kind::End)
            raise->kids.push_back(parseExpression());
        return raise;
    }
    if (accept("exit")) {
        ScriptNodePtr exit = node(Kind::Exit, t);
        if (accept("(")) {
            if (!at(")"))
                exit->kids.push_back(parseExpression());
            expect(")");
        }
        return exit;
    }
    if (accept("break"))
        return node(Kind::Break, t);
    if (accept("continue"))
        return node(Kind::Continue, t);
    if (t.kind != ScriptToken::Kind::Identifier || isReserved(t))
        failExpected(QStringLiteral("Statement"));
    ScriptNodePtr target = parseDesignator(nameNode(next()));
    if (at(":=")) {
        const ScriptToken assign = next();
        ScriptNodePtr statement = node(Kind::Assign, assign);
        statement->kids.push_back(std::move(target));
        statement->kids.push_back(parseExpression());
        return statement;
    }
    if (at("=") && target->kind == Kind::Name)
        failExpected(QStringLiteral("':='"));
    ScriptNodePtr statement = node(Kind::ExprStatement, t);
    statement->kids.push_back(std::move(target));
    return statement;
}

ScriptNodePtr PascalParser::parseIf()
{
    ScriptNodePtr n = node(Kind::If, next());
    n->kids.push_back(parseExpression());
    expect("then");
    ScriptNodePtr thenPart = parseStatement();
    n->kids.push_back(thenPart ? std::move(thenPart) : node(Kind::Block, token()));
    if (accept("else")) {
        ScriptNodePtr elsePart = parseStatement();
        n->kids.push_back(elsePart ? std::move(elsePart) : node(Kind::Block, token()));
    } else {
        n->kids.push_back(nullptr);
    }
    return n;
}

ScriptNodePtr PascalParser::parseFor()
{
    ScriptNodePtr n = node(Kind::For, next());
    n->kids.push_back(nameNode(expectIdentifier()));
    expect(":=");
    n->kids.push_back(parseExpression());
    if (accept("downto"))
        n->flags = 1;
    else
        expect("to");
    n->kids.push_back(parseExpression());
    n->kids.push_back(nullptr);
    expect("do");
    ScriptNodePtr body = parseStatement();
    n->kids.push_back(body ? std::move(body) : node(Kind::Block, token()));
    return n;
}

ScriptNodePtr PascalParser::parseSetElement()
{
    const ScriptToken t = token();
    ScriptNodePtr low = parseExpression();
    if (!accept(".."))
        return low;
    ScriptNodePtr range = node(Kind::Range, t);
    range->kids.push_back(std::move(low));
    range->kids.push_back(parseExpression());
    return range;
}

ScriptNodePtr PascalParser::parseCase()
{
    ScriptNodePtr n = node(Kind::Case, next());
    n->kids.push_back(parseExpression());
    expect("of");
    while (!at("else") && !at("otherwise") && !at("end")) {
        ScriptNodePtr branch = node(Kind::CaseBranch, token());
        do
            branch->kids.push_back(parseSetElement());
        while (accept(","));
        expect(":");
        ScriptNodePtr body = parseStatement();
        branch->kids.push_back(body ? std::move(body) : node(Kind::Block, token()));
        n->kids.push_back(std::move(branch));
        if (!accept(";"))
            break;
    }
    if (at("else") || at("otherwise")) {
        ScriptNodePtr branch = node(Kind::CaseBranch, next());
        branch->flags = 1;
        branch->kids.push_back(parseStatementList({"end"}));
        n->kids.push_back(std::move(branch));
    }
    expect("end");
    return n;
}

ScriptNodePtr PascalParser::parseTry()
{
    const ScriptToken t = next();
    ScriptNodePtr body = parseStatementList({"except", "finally"});
    if (accept("finally")) {
        ScriptNodePtr n = node(Kind::TryFinally, t);
        n->kids.push_back(std::move(body));
        n->kids.push_back(parseStatementList({"end"}));
        expect("end");
        return n;
    }
    expect("except");
    ScriptNodePtr n = node(Kind::TryExcept, t);
    n->kids.push_back(std::move(body));
    if (at("on")) {
        while (at("on")) {
            ScriptNodePtr handler = node(Kind::ExceptHandler, next());
            ScriptToken name = expectIdentifier();
            if (accept(":")) {
                handler->name = name.text;
                handler->flags = 1; // names a variable
                name = expectIdentifier();
            }
            handler->key = name.key;
            expect("do");
            ScriptNodePtr handlerBody = parseStatement();
            handler->kids.push_back(handlerBody ? std::move(handlerBody) : node(Kind::Block, token()));
            n->kids.push_back(std::move(handler));
            accept(";");
        }
        if (at("else")) {
            ScriptNodePtr handler = node(Kind::ExceptHandler, next());
            handler->kids.push_back(parseStatementList({"end"}));
            n->kids.push_back(std::move(handler));
        }
    } else {
        ScriptNodePtr handler = node(Kind::ExceptHandler, token());
        handler->kids.push_back(parseStatementList({"end"}));
        n->kids.push_back(std::move(handler));
    }
    expect("end");
    return n;
}

ScriptNodePtr PascalParser::parseWith()
{
    const ScriptToken t = next();
    std::vector<ScriptNodePtr> objects;
    objects.push_back(parseExpression());
    while (accept(","))
        objects.push_back(parseExpression());
    expect("do");
    ScriptNodePtr body = parseStatement();
    if (!body)
        body = node(Kind::Block, t);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        ScriptNodePtr with = node(Kind::With, t);
        with->kids.push_back(std::move(*it));
        with->kids.push_back(std::move(body));
        body = std::move(with);
    }
    return body;
}

ScriptNodePtr PascalParser::parseExpression()
{
    ScriptNodePtr left = parseSimpleExpression();
    for (;;) {
        const ScriptToken t = token();
        ScriptOperator op = ScriptOperator::None;
        if (t.is("=")) op = ScriptOperator::Equal;
        else if (t.is("<>")) op = ScriptOperator::NotEqual;
        else if (t.is("<")) op = ScriptOperator::Less;
        else if (t.is(">")) op = ScriptOperator::Greater;
        else if (t.is("<=")) op = ScriptOperator::LessEqual;
        else if (t.is(">=")) op = ScriptOperator::GreaterEqual;
        else if (t.is("is")) op = ScriptOperator::InstanceOf;
        else if (t.is("in")) {
            next();
            ScriptNodePtr set = node(Kind::InSet, t);
            set->kids.push_back(std::move(left));
            if (accept("[")) {
                if (!at("]")) {
                    do
                        set->kids.push_back(parseSetElement());
                    while (accept(","));
                }
                expect("]");
            } else {
                set->kids.push_back(parseSimpleExpression());
            }
            left = std::move(set);
            continue;
        } else {
            return left;
        }
        next();
        left = binary(op, std::move(left), parseSimpleExpression(), t);
    }
}

ScriptNodePtr PascalParser::parseSimpleExpression()
{
    ScriptNodePtr left = parseTerm();
    for (;;) {
        const ScriptToken t = token();
        ScriptOperator op = ScriptOperator::None;
        if (t.is("+")) op = ScriptOperator::Add;
        else if (t.is("-")) op = ScriptOperator::Subtract;
        else if (t.is("or")) op = ScriptOperator::Or;
        else if (t.is("xor")) op = ScriptOperator::Xor;
        else return left;
        next();
        left = binary(op, std::move(left), parseTerm(), t);
    }
}

ScriptNodePtr PascalParser::parseTerm()
{
    ScriptNodePtr left = parseFactor();
    for (;;) {
        const ScriptToken t = token();
        ScriptOperator op = ScriptOperator::None;
        if (t.is("*")) op = ScriptOperator::Multiply;
        else if (t.is("/")) op = ScriptOperator::Divide;
        else if (t.is("div")) op = ScriptOperator::IntDivide;
        else if (t.is("mod")) op = ScriptOperator::Modulo;
        else if (t.is("and")) op = ScriptOperator::And;
        else if (t.is("shl")) op = ScriptOperator::ShiftLeft;
        else if (t.is("shr")) op = ScriptOperator::ShiftRight;
        else if (t.is("as")) {
            next();
            expectIdentifier();
            continue;
        } else {
            return left;
        }
        next();
        left = binary(op, std::move(left), parseFactor(), t);
    }
}

ScriptNodePtr PascalParser::parseFactor()
{
    const ScriptToken t = token();
    if (accept("not"))
        return unary(ScriptOperator::Not, parseFactor(), t);
    if (accept("-"))
        return unary(ScriptOperator::Negate, parseFactor(), t);
    if (accept("+"))
        return unary(ScriptOperator::Plus, parseFactor(), t);
    if (accept("@"))
        return unary(ScriptOperator::AddressOf, parseDesignator(nameNode(expectIdentifier())), t);
    if (accept("nil"))
        return constant(ScriptValue::nil(), t);
    if (ScriptNodePtr value = literal(t)) {
        next();
        return parseDesignator(std::move(value));
    }
    if (accept("(")) {
        ScriptNodePtr inner = parseExpression();
        expect(")");
        return parseDesignator(std::move(inner));
    }
    if (accept("[")) {
        ScriptNodePtr array = node(Kind::ArrayLiteral, t);
        if (!at("]")) {
            do
                array->kids.push_back(parseSetElement());
            while (accept(","));
        }
        expect("]");
        return array;
    }
    if (t.kind == ScriptToken::Kind::Identifier && !isReserved(t))
        return parseDesignator(nameNode(next()));
    failExpected(QStringLiteral("Expression"));
}

ScriptNodePtr PascalParser::parseDesignator(ScriptNodePtr base)
{
    for (;;) {
        const ScriptToken t = token();
        if (accept(".")) {
            base = parseMember(std::move(base));
        } else if (at("(") && (base->kind == Kind::Name || base->kind == Kind::Member)) {
            next();
            base = makeCall(std::move(base), parseArguments(")"), t);
        } else if (accept("[")) {
            do {
                ScriptNodePtr index = node(Kind::Index, t);
                index->kids.push_back(std::move(base));
                index->kids.push_back(parseExpression());
                base = std::move(index);
            } while (accept(","));
            expect("]");
        } else if (!accept("^")) {
            return base;
        }
    }
}

std::vector<ScriptNodePtr> PascalParser::parseArguments(const char *close)
{
    std::vector<ScriptNodePtr> args;
    if (!at(close))
        args = parseExpressionList();
    expect(close);
    return args;
}
