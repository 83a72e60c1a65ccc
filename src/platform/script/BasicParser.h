#pragma once

#include "ScriptParser.h"

// Front end of the Basic dialect: Sub and Function blocks, Dim and Const, and top-level statements that
// form the main block. Statements end at a line end or ':'.
class BasicParser : public ScriptParser {
public:
    explicit BasicParser(const QString &source);
    std::unique_ptr<ScriptProgram> parse() override;

private:
    bool isReserved(const ScriptToken &t) const;
    bool atStatementEnd() const;
    bool atWords(const QString &words) const;
    bool atAny(const QStringList &terminators) const;
    void skipSeparators();
    void endStatement();
    ScriptToken expectIdentifier();
    void expectWords(const char *first, const char *second);

    std::unique_ptr<ScriptRoutine> parseRoutine();
    void parseTypeClause(ScriptVariable &variable);
    ScriptNodePtr parseDim(std::vector<ScriptVariable> &into, bool isConst);

    ScriptNodePtr parseBlock(const QStringList &terminators);
    ScriptNodePtr parseInlineStatements();
    ScriptNodePtr parseStatement();
    ScriptNodePtr parseIf();
    ScriptNodePtr parseFor();
    ScriptNodePtr parseDo();
    ScriptNodePtr parseWhile();
    ScriptNodePtr parseSelect();
    ScriptNodePtr parseTry();
    ScriptNodePtr parseExit();
    ScriptNodePtr parseReDim();

    ScriptNodePtr parseExpression() override;
    ScriptNodePtr parseOr();
    ScriptNodePtr parseAnd();
    ScriptNodePtr parseNot();
    ScriptNodePtr parseComparison();
    ScriptNodePtr parseConcat();
    ScriptNodePtr parseAdditive();
    ScriptNodePtr parseModulo();
    ScriptNodePtr parseIntDivide();
    ScriptNodePtr parseMultiplicative();
    ScriptNodePtr parseUnary();
    ScriptNodePtr parsePower();
    ScriptNodePtr parsePrimary();
    ScriptNodePtr parseDesignator(ScriptNodePtr base);

    ScriptProgram *m_program = nullptr;
    ScriptRoutine *m_routine = nullptr; // routine being parsed; null at top level
};
