#pragma once

#include "ScriptNode.h"
#include "ScriptToken.h"

#include <initializer_list>
#include <vector>

// A dialect's binary operators by precedence, the loosest level first; the operators of one level are
// left-associative. ScriptParser::parseBinary reads expressions by it.
class ScriptPrecedenceTable {
public:
    // A binary operator: the symbol or keyword that writes it and the operator it makes, or
    // ScriptOperator::None for one whose right side the parser reads in a way of its own.
    struct Operator {
        const char *spelling;
        ScriptOperator op;
    };
    using Level = std::vector<Operator>;

    ScriptPrecedenceTable(std::initializer_list<Level> levels) : m_levels(levels) {}

    size_t levelCount() const { return m_levels.size(); }
    // The operator of the level that token writes, or null.
    const Operator *find(size_t level, const ScriptToken &token) const { return find(m_levels[level], token); }
    static const Operator *find(const Level &level, const ScriptToken &token);

    // = <> < > <= >=, the comparisons both dialects write alike, and then more of the same level.
    static Level comparisons(std::initializer_list<Operator> more = {});

private:
    std::vector<Level> m_levels;
};
