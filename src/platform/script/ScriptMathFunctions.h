#pragma once

class ScriptRegistry;

// Number routines of the Pascal dialect (System and Math): Round (ties to even), Trunc, Abs, Sqr, Sqrt,
// Power, Ln, Exp, trigonometry, Ceil, Floor, Max, Min, Random, RoundTo, InRange and the like.
class ScriptMathFunctions {
public:
    static void install(ScriptRegistry &registry);
};
