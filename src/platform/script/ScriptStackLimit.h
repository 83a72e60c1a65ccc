#pragma once

// The lowest address the running thread's stack may safely reach, leaving a reserve for the host code
// that runs below a script (Qt calls, message boxes). Scripts, parsers and the resolver compare the
// address of a local variable with it before they recurse further.
class ScriptStackLimit {
public:
    // For the calling thread; computed once per thread.
    static const char *current();
    // True when the stack of the calling thread has reached its limit.
    static bool reached()
    {
        const char probe = 0;
        return &probe < current();
    }
};
