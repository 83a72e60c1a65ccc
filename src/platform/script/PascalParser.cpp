/*
 * Turns the token stream of a Pascal-dialect script into a ScriptProgram: optional program and
 * uses headers, then var, const, type and routine sections in any order, then a main block that is
 * either begin ... end or bare statements up to the end of input. Declarations fill two maps that
 * later parsing reads: m_integerConstants holds integer constants and enumeration ordinals for
 * array bounds and subranges, and m_declaredTypes holds named types so initialisers can see
 * through aliases. Each routine is appended to the program's routine list as soon as its header is
 * read, and nested routines are linked to their owner by that index. Statements and expressions
 * descend recursively down to parseFactor and parseDesignator; empty statements come back as null,
 * and callers either drop them or put an empty Block in their place.
 */
#include "PascalParser.h"

#include "ScriptCompileError.h"
#include "ScriptLexer.h"
#include "ScriptMessages.h"
#include "ScriptOperators.h"

#include <QSet>

#include <functional>

using Kind = ScriptNodeKind;

// The whole source is tokenized once, up front, in Pascal mode; the parser then walks the
// resulting tokens.
PascalParser::PascalParser(const QString &source) : ScriptParser(ScriptLexer(source, ScriptDialect::Pascal).tokenize()) {}

bool PascalParser::isReserved(const ScriptToken &t) const
{
    // Only identifier tokens are checked, by key. Words such as exit, break, continue, forward,
    // on, out and otherwise are not in the set, so parseStatement and the routine directives match
    // them as plain identifiers.
    static const QSet<QString> reserved = {
        QStringLiteral("and"), QStringLiteral("array"), QStringLiteral("as"), QStringLiteral("begin"),
        QStringLiteral("case"), QStringLiteral("class"), QStringLiteral("const"), QStringLiteral("div"),
        QStringLiteral("do"), QStringLiteral("downto"), QStringLiteral("else"), QStringLiteral("end"),
        QStringLiteral("except"), QStringLiteral("finally"), QStringLiteral("for"), QStringLiteral("function"),
        QStringLiteral("if"), QStringLiteral("in"), QStringLiteral("is"), QStringLiteral("mod"),
        QStringLiteral("nil"), QStringLiteral("not"), QStringLiteral("of"), QStringLiteral("or"),
        QStringLiteral("procedure"), QStringLiteral("program"), QStringLiteral("raise"), QStringLiteral("record"),
        QStringLiteral("repeat"), QStringLiteral("set"), QStringLiteral("shl"), QStringLiteral("shr"),
        QStringLiteral("then"), QStringLiteral("to"), QStringLiteral("try"), QStringLiteral("type"),
        QStringLiteral("until"), QStringLiteral("uses"), QStringLiteral("var"), QStringLiteral("while"),
        QStringLiteral("with"), QStringLiteral("xor")};
    return t.kind == ScriptToken::Kind::Identifier && reserved.contains(t.key);
}

ScriptToken PascalParser::expectIdentifier()
{
    // Reserved words fail here too, so "var begin: Integer" is rejected as a missing identifier.
    if (token().kind != ScriptToken::Kind::Identifier || isReserved(token()))
        failExpected(ScriptMessages::tr("Identifier"));
    return next();
}

std::unique_ptr<ScriptProgram> PascalParser::parse()
{
    auto program = std::make_unique<ScriptProgram>();
    m_program = program.get();
    program->main = std::make_unique<ScriptRoutine>();
    // The "program Name;" header is optional, and its name is read and discarded.
    if (accept("program")) {
        expectIdentifier();
        expect(";");
    }
    // A uses clause lists dotted unit names such as "System.Classes, Math;". They are checked for
    // form only and stored nowhere.
    if (accept("uses")) {
        do {
            expectIdentifier();
            while (accept("."))
                expectIdentifier();
        } while (accept(","));
        expect(";");
    }
    // Globals are parsed with owner -1 and level 0, so every routine declared here is top level
    // and is linked to no owner.
    parseDeclarations(program->globals, program->types, -1, 0);
    // The main routine's position is that of the first token after the declarations, whether that
    // is begin or the first bare statement.
    const ScriptToken start = token();
    program->main->line = start.line;
    program->main->column = start.column;
    if (at("begin")) {
        program->main->body = parseBeginEnd();
        // A '.' or ';' after the final end is taken. After it, only the end of input or a '.' may
        // follow.
        if (!accept("."))
            accept(";");
        if (token().kind != ScriptToken::Kind::End && !at("."))
            failExpected(QStringLiteral("'.'"));
    } else {
        // Without begin, the script is bare statements separated by ';' with no terminator word,
        // and they must use up every token.
        program->main->body = parseStatementList({});
        if (token().kind != ScriptToken::Kind::End)
            failExpected(ScriptMessages::tr("Statement"));
    }
    return program;
}

void PascalParser::parseDeclarations(std::vector<ScriptVariable> &variables, std::vector<ScriptVariable> &types, int owner,
                                     int level)
{
    for (;;) {
        // Sections may come in any order and may repeat, e.g. "const ... var ... procedure ... var
        // ...". The loop ends at the first token that opens none of them, normally begin.
        if (accept("var")) {
            parseVarSection(variables);
        } else if (accept("const")) {
            parseConstSection(variables);
        } else if (accept("type")) {
            parseTypeSection(types);
        } else if (at("procedure") || at("function")) {
            const int index = parseRoutine(owner, level);
            // A forward declaration returns -1 and is not linked. Owner -1 means top level, where
            // there is no owner list to add to.
            if (owner >= 0 && index >= 0)
                m_program->routines[size_t(owner)]->nested.push_back(index);
        } else {
            return;
        }
    }
}

void PascalParser::parseVarSection(std::vector<ScriptVariable> &into)
{
    // Each entry starts with a non-reserved identifier, so a word such as begin or procedure ends
    // the section.
    while (token().kind == ScriptToken::Kind::Identifier && !isReserved(token())) {
        std::vector<ScriptToken> names{expectIdentifier()};
        while (accept(","))
            names.push_back(expectIdentifier());
        expect(":");
        const std::shared_ptr<ScriptTypeSyntax> type = parseType();
        ScriptNodePtr init;
        // An initialiser is taken only for a single name, as in "x: Integer = 5". With "a, b:
        // Integer = 5" the '=' is not taken and expect(";") fails, so the move below hands init to
        // at most one name.
        if (names.size() == 1 && accept("="))
            init = parseInitializer(type);
        expect(";");
        for (const ScriptToken &name : names) {
            ScriptVariable v = declaration(name);
            // All names in one group share the same type syntax object.
            v.syntax = type;
            v.init = std::move(init);
            into.push_back(std::move(v));
        }
    }
}

void PascalParser::parseConstSection(std::vector<ScriptVariable> &into)
{
    while (token().kind == ScriptToken::Kind::Identifier && !isReserved(token())) {
        const ScriptToken name = expectIdentifier();
        ScriptVariable v = declaration(name);
        v.isConst = true;
        if (accept(":")) {
            v.syntax = parseType();
            v.isConst = false; // a typed constant is an initialised variable
        }
        expect("=");
        // For an untyped constant v.syntax is null, so underlying() yields null and the
        // initialiser is parsed as a plain expression.
        v.init = parseInitializer(v.syntax);
        expect(";");
        const ScriptNode *init = v.init.get();
        // This runs for typed and untyped constants alike. Only a bare integer literal or a
        // negated one is recorded: "N = 10" stores 10 and "M = -3" stores -3. "K = N + 1" is a
        // Binary node and is not recorded, so K cannot appear in a later array bound.
        if (init->kind == Kind::Constant && init->value.type() == ScriptValue::Type::Integer)
            m_integerConstants.insert(v.key, init->value.toInt());
        else if (init->kind == Kind::Unary && init->op == ScriptOperator::Negate && init->kids[0]->kind == Kind::Constant
                 && init->kids[0]->value.type() == ScriptValue::Type::Integer)
            m_integerConstants.insert(v.key, -init->kids[0]->value.toInt());
        into.push_back(std::move(v));
    }
}

void PascalParser::parseTypeSection(std::vector<ScriptVariable> &into)
{
    while (token().kind == ScriptToken::Kind::Identifier && !isReserved(token())) {
        const ScriptToken name = expectIdentifier();
        expect("=");
        // "T = type Integer" is read the same as "T = Integer".
        accept("type");
        // interface and object are not reserved, so they are compared here as plain words.
        if (at("class") || at("interface") || at("object"))
            fail(ScriptMessages::tr("Classes cannot be declared in scripts"));
        ScriptVariable declared = declaration(name);
        declared.syntax = parseType();
        expect(";");
        // Recording the name lets underlying() resolve it when a later initialiser is declared
        // with this type or an alias of it.
        m_declaredTypes.insert(declared.key, declared.syntax);
        into.push_back(std::move(declared));
    }
}

std::shared_ptr<ScriptTypeSyntax> PascalParser::parseType()
{
    Nesting nesting(*this);
    const ScriptToken t = token();
    auto syntax = std::make_shared<ScriptTypeSyntax>();
    syntax->line = t.line;
    syntax->column = t.column;
    // "array[1..3, 0..1] of T" gives one static dimension per range. "array of T" gives a single
    // dimension with default values.
    if (accept("array")) {
        syntax->kind = ScriptTypeSyntax::Kind::Array;
        if (accept("[")) {
            do {
                ScriptTypeSyntax::Dimension dimension;
                dimension.isStatic = true;
                // Bounds are constant expressions, so "array[0..N - 1]" works once N is recorded.
                // A reversed range like 5..4 fails below, while 3..3 is accepted.
                dimension.low = parseConstInteger();
                expect("..");
                dimension.high = parseConstInteger();
                if (dimension.high < dimension.low)
                    fail(ScriptMessages::tr("Invalid array bounds"));
                syntax->dimensions.push_back(dimension);
            } while (accept(","));
            expect("]");
        } else {
            syntax->dimensions.push_back({});
        }
        expect("of");
        // "array of const" gets Variant elements.
        if (accept("const"))
            syntax->element = ScriptTypeSyntax::named(QStringLiteral("Variant"));
        else
            syntax->element = parseType();
        return syntax;
    }
    if (accept("record"))
        return parseRecord();
    // A set is stored as a one-dimension array of Variant. Its base type is parsed only to consume
    // it and is then dropped.
    if (accept("set")) {
        expect("of");
        parseType();
        syntax->kind = ScriptTypeSyntax::Kind::Array;
        syntax->dimensions.push_back({});
        syntax->element = ScriptTypeSyntax::named(QStringLiteral("Variant"));
        return syntax;
    }
    if (at("("))
        return parseEnumeration();
    if (at("^") || at("class") || at("procedure") || at("function"))
        fail(ScriptMessages::tr("Pointer, class and routine types are not supported"));
    // A one-character string starts a character subrange such as 'a'..'z'. The upper bound token
    // is skipped with next(), and the result is just the Char type.
    if (t.kind == ScriptToken::Kind::String && t.text.size() == 1) {
        next();
        expect("..");
        next();
        return ScriptTypeSyntax::named(QStringLiteral("Char"), t.line, t.column);
    }
    // A number, a minus sign, or an identifier directly before ".." opens an integer subrange such
    // as 1..10, -5..5 or Red..Blue, with each bound evaluated by parseConstInteger.
    if (t.kind == ScriptToken::Kind::Integer || t.is("-")
        || (t.kind == ScriptToken::Kind::Identifier && token(1).is(".."))) {
        syntax->kind = ScriptTypeSyntax::Kind::Subrange;
        syntax->low = parseConstInteger();
        expect("..");
        syntax->high = parseConstInteger();
        return syntax;
    }
    if (t.kind != ScriptToken::Kind::Identifier)
        failExpected(ScriptMessages::tr("Type name"));
    next();
    ScriptToken name = t;
    while (accept("."))   // unit-qualified names: System.Integer
        name = next();
    // Only the last part of a qualified name is kept, so System.Integer is named Integer, while
    // the position stays that of the first part.
    syntax = ScriptTypeSyntax::named(name.text, t.line, t.column);
    // A length such as string[20] is read for form and then discarded.
    if ((syntax->key == QLatin1String("string") || syntax->key == QLatin1String("shortstring")) && accept("[")) {
        parseConstInteger();
        expect("]");
    }
    return syntax;
}

std::shared_ptr<ScriptTypeSyntax> PascalParser::parseRecord()
{
    auto syntax = std::make_shared<ScriptTypeSyntax>();
    syntax->kind = ScriptTypeSyntax::Kind::Record;
    syntax->line = token().line;
    syntax->column = token().column;
    // Field groups like "x, y: Integer;" repeat until end. A ';' before end is allowed, and a
    // group without a trailing ';' must be the last.
    while (!at("end")) {
        if (at("case"))
            fail(ScriptMessages::tr("Variant records are not supported"));
        std::vector<ScriptToken> names{expectIdentifier()};
        while (accept(","))
            names.push_back(expectIdentifier());
        expect(":");
        const std::shared_ptr<ScriptTypeSyntax> type = parseType();
        for (const ScriptToken &name : names) {
            // Names are compared without case against all earlier fields, including those in the
            // same group, so "a, A: Integer" throws at the second name's position.
            for (const ScriptTypeSyntax::Field &field : syntax->fields)
                if (field.name.compare(name.text, Qt::CaseInsensitive) == 0)
                    throw ScriptCompileError(ScriptMessages::tr("Identifier redeclared: '%1'").arg(name.text), name.line, name.column);
            // Fields declared in one group share a type object.
            syntax->fields.push_back({name.text, type});
        }
        if (!accept(";"))
            break;
    }
    expect("end");
    return syntax;
}

std::shared_ptr<ScriptTypeSyntax> PascalParser::parseEnumeration()
{
    auto syntax = std::make_shared<ScriptTypeSyntax>();
    syntax->kind = ScriptTypeSyntax::Kind::Enumeration;
    syntax->line = token().line;
    syntax->column = token().column;
    expect("(");
    do {
        const ScriptToken name = expectIdentifier();
        // Ordinals are positions counted from 0: in "(Red, Green, Blue)", Blue is 2.
        qint64 ordinal = syntax->names.size();
        if (accept("="))
            fail(ScriptMessages::tr("Enumerations with explicit values are not supported"));
        syntax->names.append(name.text);
        // Storing each name as an integer constant lets bounds such as array[Red..Blue] resolve to
        // 0..2.
        m_integerConstants.insert(name.key, ordinal);
    } while (accept(","));
    expect(")");
    return syntax;
}

qint64 PascalParser::parseConstInteger()
{
    // Integer literals and constants with + - * div mod and parentheses: "0..N - 1".
    const ScriptNodePtr expression = parseSimpleExpression();
    // The tree is folded recursively. Parsing starts at the adding level, so comparisons, "is" and
    // "in" never enter a bound. Any node kind or operator not handled falls through to the throw
    // below, so "/" or a real literal gives "Integer constant expected". Example: "N - 1" with N =
    // 10 is a Binary Subtract over a Name and a Constant, giving 9.
    const std::function<qint64(const ScriptNode &)> value = [&](const ScriptNode &n) -> qint64 {
        switch (n.kind) {
        case Kind::Constant:
            if (const qint64 *integer = n.value.intPtr())
                return *integer;
            break;
        case Kind::Name:
            // Names resolve only through m_integerConstants, so only integer constants and
            // enumeration names declared earlier in the source count.
            if (m_integerConstants.contains(n.key))
                return m_integerConstants.value(n.key);
            break;
        case Kind::Unary:
            if (n.op == ScriptOperator::Negate)
                return ScriptOperators::unary(ScriptOperator::Negate, ScriptValue(value(*n.kids[0]))).toInt();
            if (n.op == ScriptOperator::Plus)
                return value(*n.kids[0]);
            break;
        case Kind::Binary: {
            const qint64 x = value(*n.kids[0]), y = value(*n.kids[1]);
            // As the operators compute at run time, wrapping around at 64 bits.
            switch (n.op) {
            case ScriptOperator::IntDivide:
            case ScriptOperator::Modulo:
                // A zero divisor for div or mod becomes a compile error at the operator's
                // position.
                if (y == 0)
                    throw ScriptCompileError(ScriptMessages::tr("Division by zero"), n.line, n.column);
                [[fallthrough]];
            case ScriptOperator::Add:
            case ScriptOperator::Subtract:
            case ScriptOperator::Multiply: return ScriptOperators::binary(n.op, ScriptValue(x), ScriptValue(y)).toInt();
            default: break;
            }
            break;
        }
        default:
            break;
        }
        throw ScriptCompileError(ScriptMessages::tr("Integer constant expected"), n.line, n.column);
    };
    return value(*expression);
}

const ScriptTypeSyntax *PascalParser::underlying(const std::shared_ptr<ScriptTypeSyntax> &syntax) const
{
    const ScriptTypeSyntax *current = syntax.get();
    // Follows named types through m_declaredTypes: with "A = array of Integer; B = A", B resolves
    // to the array. Names not in the map, such as Integer, stop the walk. The 32-hop limit ends a
    // cycle like "A = B; B = A", leaving a Named type.
    for (int hops = 0; current && current->kind == ScriptTypeSyntax::Kind::Named && hops < 32; ++hops) {
        const auto it = m_declaredTypes.constFind(current->key);
        if (it == m_declaredTypes.constEnd())
            break;
        current = it.value().get();
    }
    return current;
}

ScriptNodePtr PascalParser::parseInitializer(const std::shared_ptr<ScriptTypeSyntax> &syntax, size_t dimension)
{
    Nesting nesting(*this);
    // syntax may be null for untyped declarations. Then type is null and the initialiser is a
    // plain expression.
    const ScriptTypeSyntax *type = underlying(syntax);
    const ScriptToken t = token();
    // A parenthesised list is an array literal only when the declared type resolves to an array;
    // otherwise "(" starts an ordinary expression.
    if (type && type->kind == ScriptTypeSyntax::Kind::Array && at("(")) {
        next();
        ScriptNodePtr array = node(Kind::ArrayLiteral, t);
        // Each inner level recurses with the same syntax and the next dimension. For array[0..1,
        // 0..2] of Integer, "((1,2,3),(4,5,6))" reads dimension 0, whose items read dimension 1,
        // whose items are parsed against the element type.
        const bool inner = dimension + 1 < type->dimensions.size();
        do {
            if (inner)
                array->add(parseInitializer(syntax, dimension + 1));
            else
                array->add(parseInitializer(type->element));
        } while (accept(","));
        expect(")");
        return array;
    }
    // A record literal lists "Name: value" pairs separated by ';', e.g. "(X: 1; Y: 2)". Each value
    // is parsed against its field's type, so nested arrays and records work, and "()" gives an
    // empty RecordLiteral.
    if (type && type->kind == ScriptTypeSyntax::Kind::Record && at("(")) {
        next();
        ScriptNodePtr record = node(Kind::RecordLiteral, t);
        while (!at(")")) {
            const ScriptToken name = expectIdentifier();
            expect(":");
            const ScriptTypeSyntax::Field *field = nullptr;
            for (const ScriptTypeSyntax::Field &candidate : type->fields)
                if (candidate.name.compare(name.text, Qt::CaseInsensitive) == 0)
                    field = &candidate;
            // An unknown field name throws at that name's position.
            if (!field)
                throw ScriptCompileError(ScriptMessages::tr("Unknown record field '%1'").arg(name.text), name.line, name.column);
            ScriptNodePtr init = node(Kind::FieldInit, name);
            init->key = name.key;
            init->name = name.text;
            init->add(parseInitializer(field->type));
            record->add(std::move(init));
            if (!accept(";"))
                break;
        }
        expect(")");
        return record;
    }
    return parseExpression();
}

int PascalParser::parseRoutine(int owner, int level)
{
    auto routine = std::make_unique<ScriptRoutine>();
    // The leading procedure or function keyword is consumed here and decides isFunction.
    routine->isFunction = next().is("function");
    const ScriptToken name = expectIdentifier();
    routine->name = name.text;
    routine->key = name.key;
    routine->line = name.line;
    routine->column = name.column;
    routine->parent = owner;
    routine->level = level;
    if (accept("(")) {
        if (!at(")"))
            parseParams(*routine);
        expect(")");
    }
    // The result type is optional, so "function F;" is accepted with resultSyntax left unset.
    if (routine->isFunction && accept(":"))
        routine->resultSyntax = parseType();
    expect(";");
    // The routine is stored before its declarations and body are parsed, so nested routines can
    // use this index as their owner.
    const int index = int(m_program->routines.size());
    ScriptRoutine *declared = routine.get();
    m_program->routines.push_back(std::move(routine));
    // Directives each end with ';' and may repeat, e.g. "overload; stdcall;".
    while (at("forward") || at("overload") || at("stdcall") || at("register")) {
        const bool forward = next().is("forward");
        expect(";");
        // A forward header stays in the routine list but returns -1, so the owner does not link it
        // and no body is read. Only level 0 may use it.
        if (forward) {
            if (level > 0)
                fail(ScriptMessages::tr("Forward declarations are only allowed for top-level routines"));
            return -1;
        }
    }
    // Local declarations use this routine as owner one level deeper, so a procedure inside a
    // top-level one gets level 1.
    parseDeclarations(declared->locals, declared->types, index, level + 1);
    declared->body = parseBeginEnd();
    // The ';' after the final end may be left out only at the end of input.
    if (token().kind != ScriptToken::Kind::End)
        expect(";");
    return index;
}

void PascalParser::parseParams(ScriptRoutine &routine)
{
    do {
        // var and out pass by reference. const is accepted and treated like a value parameter.
        const bool byRef = accept("var") || accept("out");
        if (!byRef)
            accept("const");
        std::vector<ScriptToken> names{expectIdentifier()};
        while (accept(","))
            names.push_back(expectIdentifier());
        std::shared_ptr<ScriptTypeSyntax> type;
        // The type may be left out, as in "(a, b)", which leaves syntax null.
        if (accept(":"))
            type = parseType();
        ScriptNodePtr defaultValue;
        // As with variables, a default value is taken only for a single-name group such as "c:
        // Integer = 0", so at most one name receives the moved node.
        if (names.size() == 1 && accept("="))
            defaultValue = parseExpression();
        for (const ScriptToken &name : names) {
            ScriptVariable p = declaration(name);
            p.byRef = byRef;
            p.syntax = type;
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
        // A terminator or the end of input ends the list before a statement, and a statement not
        // followed by ';' also ends it. So "a; b; end" and "a; b end" both stop at end, and the
        // caller's expect checks the word.
        for (const char *t : terminators)
            if (at(t))
                return block;
        if (token().kind == ScriptToken::Kind::End)
            return block;
        // Empty statements, as in "a;; b" or a ';' before end, give null and are dropped.
        if (ScriptNodePtr statement = parseStatement())
            block->add(std::move(statement));
        if (!accept(";"))
            return block;
    }
}

ScriptNodePtr PascalParser::parseStatement()
{
    Nesting nesting(*this);
    const ScriptToken t = token();
    // These tokens close an enclosing construct, so the statement is empty and null is returned
    // without consuming anything.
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
    // while loops become Loop(condition, body, null), with an empty Block standing in for an empty
    // body.
    if (accept("while")) {
        ScriptNodePtr loop = node(Kind::Loop, t);
        loop->add(parseExpression());
        expect("do");
        ScriptNodePtr body = parseStatement();
        loop->add(body ? std::move(body) : node(Kind::Block, t));
        loop->add(nullptr);
        return loop;
    }
    // repeat loops hold null, the body list and the until condition, with flags 2 marking this
    // form. Unlike while, the body is a statement list.
    if (accept("repeat")) {
        ScriptNodePtr loop = node(Kind::Loop, t);
        loop->add(nullptr);
        loop->add(parseStatementList({"until"}));
        expect("until");
        loop->add(parseExpression());
        loop->flags = 2;
        return loop;
    }
    if (accept("raise")) {
        ScriptNodePtr raise = node(Kind::Raise, t);
        // With nothing after it, as in "raise;", the Raise node has no child.
        if (!at(";") && !at("end") && !at("else") && !at("except") && !at("finally") && !at("until")
            && token().kind != ScriptToken::Kind::End)
            raise->add(parseExpression());
        return raise;
    }
    if (accept("exit")) {
        ScriptNodePtr exit = node(Kind::Exit, t);
        // "exit", "exit()" and "exit(5)" are all accepted; only the last gives the node a value
        // child.
        if (accept("(")) {
            if (!at(")"))
                exit->add(parseExpression());
            expect(")");
        }
        return exit;
    }
    if (accept("break"))
        return node(Kind::Break, t);
    if (accept("continue"))
        return node(Kind::Continue, t);
    // Any other statement begins with a designator, which may be a name, a call, a member or an
    // element.
    if (t.kind != ScriptToken::Kind::Identifier || isReserved(t))
        failExpected(ScriptMessages::tr("Statement"));
    ScriptNodePtr target = parseDesignator(nameNode(next()));
    if (at(":=")) {
        const ScriptToken assign = next();
        ScriptNodePtr statement = node(Kind::Assign, assign);
        statement->add(std::move(target));
        statement->add(parseExpression());
        return statement;
    }
    // "x = 1" with a plain name on the left is reported as a missing ':='. For other targets the
    // '=' is left for the caller.
    if (at("=") && target->kind == Kind::Name)
        failExpected(QStringLiteral("':='"));
    // Anything else, such as "Foo(1)" or a bare routine name, becomes an expression statement.
    ScriptNodePtr statement = node(Kind::ExprStatement, t);
    statement->add(std::move(target));
    return statement;
}

ScriptNodePtr PascalParser::parseIf()
{
    // If nodes always hold a condition, a then-part and an else-part: null for a missing else, and
    // an empty Block for an empty branch.
    ScriptNodePtr n = node(Kind::If, next());
    n->add(parseExpression());
    expect("then");
    ScriptNodePtr thenPart = parseStatement();
    n->add(thenPart ? std::move(thenPart) : node(Kind::Block, token()));
    // The innermost if takes the else, because its then-statement stops before else: "if a then if
    // b then x else y" gives y to "if b".
    if (accept("else")) {
        ScriptNodePtr elsePart = parseStatement();
        n->add(elsePart ? std::move(elsePart) : node(Kind::Block, token()));
    } else {
        n->add(nullptr);
    }
    return n;
}

ScriptNodePtr PascalParser::parseFor()
{
    const ScriptToken t = next();
    ScriptNodePtr variable = nameNode(expectIdentifier());
    // "for x in list do" builds ForEach(variable, collection, body).
    if (accept("in")) {
        ScriptNodePtr n = node(Kind::ForEach, t);
        n->add(std::move(variable));
        n->add(parseExpression());
        expect("do");
        ScriptNodePtr body = parseStatement();
        n->add(body ? std::move(body) : node(Kind::Block, token()));
        return n;
    }
    ScriptNodePtr n = node(Kind::For, t);
    n->add(std::move(variable));
    expect(":=");
    n->add(parseExpression());
    // flags 1 marks downto.
    if (accept("downto"))
        n->flags = 1;
    else
        expect("to");
    n->add(parseExpression());
    // The fourth child is left empty, so the body is always the fifth.
    n->add(nullptr);
    expect("do");
    ScriptNodePtr body = parseStatement();
    n->add(body ? std::move(body) : node(Kind::Block, token()));
    return n;
}

ScriptNodePtr PascalParser::parseSetElement()
{
    const ScriptToken t = token();
    ScriptNodePtr low = parseExpression();
    // Without "..", this is a single value; "3..5" becomes a Range of two expressions.
    if (!accept(".."))
        return low;
    ScriptNodePtr range = node(Kind::Range, t);
    range->add(std::move(low));
    range->add(parseExpression());
    return range;
}

ScriptNodePtr PascalParser::parseCase()
{
    ScriptNodePtr n = node(Kind::Case, next());
    n->add(parseExpression());
    expect("of");
    // Each branch holds its labels, values or ranges like "1, 3..5", followed by one statement. A
    // branch not followed by ';' must be the last.
    while (!at("else") && !at("otherwise") && !at("end")) {
        ScriptNodePtr branch = node(Kind::CaseBranch, token());
        do
            branch->add(parseSetElement());
        while (accept(","));
        expect(":");
        ScriptNodePtr body = parseStatement();
        branch->add(body ? std::move(body) : node(Kind::Block, token()));
        n->add(std::move(branch));
        if (!accept(";"))
            break;
    }
    // The else or otherwise part is one more CaseBranch, with flags 1, holding a statement list up
    // to end.
    if (at("else") || at("otherwise")) {
        ScriptNodePtr branch = node(Kind::CaseBranch, next());
        branch->flags = 1;
        branch->add(parseStatementList({"end"}));
        n->add(std::move(branch));
    }
    expect("end");
    return n;
}

ScriptNodePtr PascalParser::parseTry()
{
    const ScriptToken t = next();
    // One statement list runs up to except or finally. "try ... finally ... end" gives
    // TryFinally(body, final list).
    ScriptNodePtr body = parseStatementList({"except", "finally"});
    if (accept("finally")) {
        ScriptNodePtr n = node(Kind::TryFinally, t);
        n->add(std::move(body));
        n->add(parseStatementList({"end"}));
        expect("end");
        return n;
    }
    expect("except");
    ScriptNodePtr n = node(Kind::TryExcept, t);
    n->add(std::move(body));
    // With "on" handlers, "on E: EError do S" stores E as the name and EError as the key, while
    // "on EError do S" stores only the key. The ';' after each handler is optional, and an else
    // list may follow.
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
            handler->add(handlerBody ? std::move(handlerBody) : node(Kind::Block, token()));
            n->add(std::move(handler));
            accept(";");
        }
        if (at("else")) {
            ScriptNodePtr handler = node(Kind::ExceptHandler, next());
            handler->add(parseStatementList({"end"}));
            n->add(std::move(handler));
        }
    } else {
        // Without "on", the whole except part becomes one handler with no key.
        ScriptNodePtr handler = node(Kind::ExceptHandler, token());
        handler->add(parseStatementList({"end"}));
        n->add(std::move(handler));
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
    // Several objects nest from the back, so "with a, b do S" becomes With(a, With(b, S)), with a
    // outermost.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        ScriptNodePtr with = node(Kind::With, t);
        with->add(std::move(*it));
        with->add(std::move(body));
        body = std::move(with);
    }
    return body;
}

namespace {

// Relational, adding and multiplying operators; "in" and "as" read their right sides themselves.
const ScriptPrecedenceTable &pascalOperators()
{
    // Level 0 holds comparisons, level 1 adding and level 2 multiplying operators. "or" sits with
    // "+" and "and" with "*", so in "x > 0 and y > 0" the "and" joins 0 and y first, and
    // comparisons need parentheses.
    static const ScriptPrecedenceTable table = {
        ScriptPrecedenceTable::comparisons({{"is", ScriptOperator::InstanceOf}, {"in", ScriptOperator::None}}),
        {{"+", ScriptOperator::Add}, {"-", ScriptOperator::Subtract}, {"or", ScriptOperator::Or}, {"xor", ScriptOperator::Xor}},
        {{"*", ScriptOperator::Multiply}, {"/", ScriptOperator::Divide}, {"div", ScriptOperator::IntDivide},
         {"mod", ScriptOperator::Modulo}, {"and", ScriptOperator::And}, {"shl", ScriptOperator::ShiftLeft},
         {"shr", ScriptOperator::ShiftRight}, {"as", ScriptOperator::None}},
    };
    return table;
}

} // namespace

ScriptNodePtr PascalParser::parseExpression()
{
    Nesting nesting(*this);
    // Level 0 includes comparisons, "is" and "in".
    return parseOperators(0);
}

ScriptNodePtr PascalParser::parseSimpleExpression()
{
    // Starting at level 1 leaves out comparisons, "is" and "in". This is used for constant bounds
    // and for the right side of an unbracketed "in".
    return parseOperators(1);
}

ScriptNodePtr PascalParser::parseOperators(size_t level)
{
    return parseBinary(pascalOperators(), level, [this] { return parseFactor(); },
                       [this](const ScriptToken &op, ScriptNodePtr left) { return parseOwnOperator(op, std::move(left)); });
}

ScriptNodePtr PascalParser::parseOwnOperator(const ScriptToken &op, ScriptNodePtr left)
{
    // "x as TFoo" reads the type name and returns x unchanged, so no node marks the cast.
    if (op.is("as")) {
        expectIdentifier();
        return left;
    }
    // "in" builds InSet with the left operand first, then either the elements of a bracketed set
    // (ranges allowed, and "[]" gives none) or one simple expression.
    ScriptNodePtr set = node(Kind::InSet, op);
    set->add(std::move(left));
    if (accept("[")) {
        if (!at("]")) {
            do
                set->add(parseSetElement());
            while (accept(","));
        }
        expect("]");
    } else {
        set->add(parseSimpleExpression());
    }
    return set;
}

ScriptNodePtr PascalParser::parseFactor()
{
    Nesting nesting(*this);
    const ScriptToken t = token();
    // Unary operators take a factor, not a term, so "-a * b" is (-a) * b and "not a = b" is (not
    // a) = b.
    if (accept("not"))
        return unary(ScriptOperator::Not, parseFactor(), t);
    if (accept("-"))
        return unary(ScriptOperator::Negate, parseFactor(), t);
    if (accept("+"))
        return unary(ScriptOperator::Plus, parseFactor(), t);
    // "@" takes the address of a name together with its suffixes.
    if (accept("@"))
        return unary(ScriptOperator::AddressOf, parseDesignator(nameNode(expectIdentifier())), t);
    if (accept("nil"))
        return constant(ScriptValue::nil(), t);
    // Literals and parenthesised expressions still take suffixes, so "'abc'[1]" and "(p).x" work;
    // a '(' after them does not start a call.
    if (ScriptNodePtr value = literal(t)) {
        next();
        return parseDesignator(std::move(value));
    }
    if (accept("(")) {
        ScriptNodePtr inner = parseExpression();
        expect(")");
        return parseDesignator(std::move(inner));
    }
    // A bracketed constructor such as "[1, 3..5]" becomes an ArrayLiteral whose items may be Range
    // nodes.
    if (accept("[")) {
        ScriptNodePtr array = node(Kind::ArrayLiteral, t);
        if (!at("]")) {
            do
                array->add(parseSetElement());
            while (accept(","));
        }
        expect("]");
        return array;
    }
    if (t.kind == ScriptToken::Kind::Identifier && !isReserved(t))
        return parseDesignator(nameNode(next()));
    failExpected(ScriptMessages::tr("Expression"));
}

ScriptNodePtr PascalParser::parseDesignator(ScriptNodePtr base)
{
    // Suffixes apply left to right until a token that is none of them.
    for (;;) {
        const ScriptToken t = token();
        if (accept(".")) {
            base = parseMember(std::move(base));
        } else if (at("(") && (base->kind == Kind::Name || base->kind == Kind::Member)) {
            next();
            base = makeCall(std::move(base), parseArguments(")"), t);
        } else if (accept("[")) {
            // "a[i, j]" nests one Index node per expression, giving the same tree as "a[i][j]".
            do {
                ScriptNodePtr index = node(Kind::Index, t);
                index->add(std::move(base));
                index->add(parseExpression());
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
    // "()" or "[]" with nothing inside gives an empty list; the closing token is required either
    // way.
    if (!at(close))
        args = parseExpressionList();
    expect(close);
    return args;
}
