#pragma once

#include "ScriptParser.h"

// Front end of the Basic dialect: Sub and Function blocks, Dim and Const (arrays of any dimensions), and
// top-level statements that form the main block. Statements end at a line end or ':'. "On Error Resume
// Next" and "On Error GoTo label" handle errors; a label is a name followed by ':' alone on its line.
// Parameters are by reference unless declared ByVal; an argument in parentheses of its own goes by value.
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
    std::shared_ptr<ScriptTypeSyntax> parseTypeClause();
    // "(2, 3)" after a name in Dim: static dimensions from 0; "()" a dynamic array.
    std::shared_ptr<ScriptTypeSyntax> parseDimensions();
    ScriptNodePtr parseDim(std::vector<ScriptVariable> &into, bool isConst);
    bool atLabel() const;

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
    ScriptNodePtr parseOnError();
    ScriptNodePtr parseWith();
    ScriptNodePtr parseCallStatement(const ScriptToken &start);
    // A variable, element or member in parentheses goes by value; other expressions are values anyway.
    static ScriptNodePtr byValue(ScriptNodePtr expression);

    ScriptNodePtr parseExpression() override;
    ScriptNodePtr parseNot();
    // The operators between Not and the signs from the level on (0 comparisons, 1 "&", ... 5 "*" and "/").
    ScriptNodePtr parseArithmetic(size_t level);
    ScriptNodePtr parseUnary();
    ScriptNodePtr parsePrimary();
    ScriptNodePtr parseDesignator(ScriptNodePtr base);

    ScriptProgram *m_program = nullptr;
    ScriptRoutine *m_routine = nullptr; // routine being parsed; null at top level
    int m_withDepth = 0;
    size_t m_lastCallParen = 0;   // where the arguments of the last call parsed in a designator begin
};
