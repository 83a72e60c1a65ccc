/*
 * Builds and copies script syntax trees while keeping each node's depth one more than its deepest
 * kid, so that no tree grows past kMaxDepth.
 */
#include "ScriptNode.h"

#include "ScriptCompileError.h"
#include "ScriptMessages.h"

void ScriptNode::add(ScriptNodePtr kid)
{
    // Depth only grows here: a leaf kid of depth 1 lifts a depth-1 parent to 2, while a shallower
    // kid leaves the parent unchanged.
    if (kid && kid->depth + 1 > depth) {
        if (kid->depth + 1 > kMaxDepth)
            throw ScriptCompileError(ScriptMessages::tr("Expression or statement nested too deeply"), line, column);
        depth = quint16(kid->depth + 1);
    }
    kids.push_back(std::move(kid));
}

void ScriptNode::updateDepth()
{
    int deepest = 0;
    for (const ScriptNodePtr &kid : kids)
        if (kid)
            deepest = std::max<int>(deepest, kid->depth);
    if (deepest + 1 > kMaxDepth)
        throw ScriptCompileError(ScriptMessages::tr("Expression or statement nested too deeply"), line, column);
    depth = quint16(deepest + 1);
}

ScriptNodePtr ScriptNode::clone() const
{
    auto copy = std::make_unique<ScriptNode>(kind, line, column);
    copy->op = op;
    copy->type = type;
    copy->intKind = intKind;
    copy->depth = depth;
    copy->flags = flags;
    copy->slot = slot;
    copy->name = name;
    copy->key = key;
    copy->value = value;
    copy->declared = declared;
    for (const ScriptNodePtr &k : kids)
        copy->kids.push_back(k ? k->clone() : nullptr);
    return copy;
}
