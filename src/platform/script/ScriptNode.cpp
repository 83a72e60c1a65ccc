#include "ScriptNode.h"

ScriptNodePtr ScriptNode::clone() const
{
    auto copy = std::make_unique<ScriptNode>(kind, line, column);
    copy->op = op;
    copy->flags = flags;
    copy->slot = slot;
    copy->type = type;
    copy->name = name;
    copy->key = key;
    copy->value = value;
    for (const ScriptNodePtr &k : kids)
        copy->kids.push_back(k ? k->clone() : nullptr);
    return copy;
}
