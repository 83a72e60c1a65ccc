#pragma once

#include "ScriptParser.h"

#include <QHash>

// Front end of the Pascal dialect: optional program and uses clauses, const and var sections, procedures
// and functions, and an optional main block "begin ... end.".
class PascalParser : public ScriptParser {
public:
    explicit PascalParser(const QString &source);
    std::unique_ptr<ScriptProgram> parse() override;

private:
    bool isReserved(const ScriptToken &t) const;
    ScriptToken expectIdentifier();
    void parseVarSection(std::vector<ScriptVariable> &into);
    void parseConstSection(std::vector<ScriptVariable> &into);
    void parseType(ScriptVariable &variable);
    qint64 parseConstInteger();
    std::unique_ptr<ScriptRoutine> parseRoutine();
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
    ScriptNodePtr parseTerm();
    ScriptNodePtr parseFactor();
    ScriptNodePtr parseDesignator(ScriptNodePtr base);
    std::vector<ScriptNodePtr> parseArguments(const char *close);
    ScriptNodePtr parseSetElement();

    QHash<QString, qint64> m_integerConstants;
};
