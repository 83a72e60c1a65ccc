#pragma once

#include "ScriptParser.h"

#include <QHash>

// Front end of the Pascal dialect: optional program and uses clauses; type, const and var sections;
// procedures and functions, which may declare types, variables and routines of their own; and an optional
// main block "begin ... end.". Types are records, enumerations, static and dynamic arrays of any
// dimensions, subranges and sets; typed constants take "(...)" initialisers.
class PascalParser : public ScriptParser {
public:
    explicit PascalParser(const QString &source);
    std::unique_ptr<ScriptProgram> parse() override;

private:
    bool isReserved(const ScriptToken &t) const;
    ScriptToken expectIdentifier();
    // Sections of a program or routine until the first statement or routine body.
    void parseDeclarations(std::vector<ScriptVariable> &variables, std::vector<ScriptVariable> &types, int owner, int level);
    void parseVarSection(std::vector<ScriptVariable> &into);
    void parseConstSection(std::vector<ScriptVariable> &into);
    void parseTypeSection(std::vector<ScriptVariable> &into);
    std::shared_ptr<ScriptTypeSyntax> parseType();
    std::shared_ptr<ScriptTypeSyntax> parseRecord();
    std::shared_ptr<ScriptTypeSyntax> parseEnumeration();
    qint64 parseConstInteger();
    // The declared type behind names declared in type sections.
    const ScriptTypeSyntax *underlying(const std::shared_ptr<ScriptTypeSyntax> &syntax) const;
    // A typed constant's value: "(...)" for arrays and records, an expression otherwise.
    ScriptNodePtr parseInitializer(const std::shared_ptr<ScriptTypeSyntax> &syntax, size_t dimension = 0);
    int parseRoutine(int owner, int level);
    void parseParams(ScriptRoutine &routine);

    ScriptNodePtr parseBeginEnd();
    ScriptNodePtr parseStatementList(std::initializer_list<const char *> terminators);
    ScriptNodePtr parseStatement();
    ScriptNodePtr parseIf();
    ScriptNodePtr parseFor();
    ScriptNodePtr parseCase();
    ScriptNodePtr parseTry();
    ScriptNodePtr parseWith();

    ScriptNodePtr parseExpression() override;
    ScriptNodePtr parseSimpleExpression();
    // The binary operators from the level on (0 relational, 1 adding, 2 multiplying) over factors.
    ScriptNodePtr parseOperators(size_t level);
    // The right side of "in" (a set) or "as" (a type, which changes nothing), after the operator.
    ScriptNodePtr parseOwnOperator(const ScriptToken &op, ScriptNodePtr left);
    ScriptNodePtr parseFactor();
    ScriptNodePtr parseDesignator(ScriptNodePtr base);
    std::vector<ScriptNodePtr> parseArguments(const char *close);
    ScriptNodePtr parseSetElement();

    ScriptProgram *m_program = nullptr;
    QHash<QString, qint64> m_integerConstants;
    QHash<QString, std::shared_ptr<ScriptTypeSyntax>> m_declaredTypes;
};
