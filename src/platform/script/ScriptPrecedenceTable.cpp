/*
 * Finds the operator a token writes within one precedence level, and builds the comparison level
 * both dialects share.
 */
#include "ScriptPrecedenceTable.h"

#include <algorithm>

const ScriptPrecedenceTable::Operator *ScriptPrecedenceTable::find(const Level &level, const ScriptToken &token)
{
    // The first spelling that matches, in level order, wins.
    const auto found = std::find_if(level.begin(), level.end(), [&](const Operator &o) { return token.is(o.spelling); });
    return found == level.end() ? nullptr : &*found;
}

ScriptPrecedenceTable::Level ScriptPrecedenceTable::comparisons(std::initializer_list<Operator> more)
{
    Level level = {{"=", ScriptOperator::Equal},      {"<>", ScriptOperator::NotEqual},
                   {"<", ScriptOperator::Less},       {">", ScriptOperator::Greater},
                   {"<=", ScriptOperator::LessEqual}, {">=", ScriptOperator::GreaterEqual}};
    // Extra operators go after the six shared comparisons, so they are found only when none of
    // those matches.
    level.insert(level.end(), more);
    return level;
}
