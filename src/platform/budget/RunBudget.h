#pragma once

#include <QString>

#include <memory>

// The budget of the script run going on on this thread, as host code sees it: host objects that grow for a
// script (a string list, a chart) charge what they hold (Holding), and host code that works long within one
// call reports its work, so that the run's memory budget, time limit and stop request hold inside a single
// call too. Each raises the run's own error when the run must end. Outside runs nothing is current and
// nothing is charged.
class RunBudget {
public:
    virtual ~RunBudget() = default;

    // Bytes held more; raises beyond the budget.
    virtual void charge(qint64 bytes) = 0;
    // Bytes given back (from any thread).
    virtual void release(qint64 bytes) noexcept = 0;
    // A long text held (kLongTextChars or more): counted once, however many hold it, until nothing but the
    // budget does.
    virtual void track(const QString &text) = 0;
    static constexpr qsizetype kLongTextChars = 1024;
    // Raises when a run may not hold a text of chars characters.
    virtual void checkTextLength(qsizetype chars) = 0;
    // Work done within one call, in characters handled (a step that costs more counts as more); every so
    // often the run looks at its clock and stop request, and raises when it must end.
    virtual void work(qint64 units) = 0;

    // The budget current on this thread; null outside runs.
    static std::shared_ptr<RunBudget> current();
    // To the current budget, if any: work done, a long text that a host object holds, the length of a text
    // about to be made.
    static void reportWork(qint64 units);
    static void trackText(const QString &text);
    static void checkText(qsizetype chars);
    // What a host object's own count takes for a text it holds: the characters of a short one and the
    // buffer's header; nothing for a long one, which the budget tracks instead (trackText).
    static qint64 textBytes(const QString &text);

    // Makes a budget current on this thread while it lives; scopes nest.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<RunBudget> budget);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        friend class RunBudget;
        std::shared_ptr<RunBudget> m_budget;
        Scope *m_outer;
    };

    // What one host object holds: charged to the run current when it changes, given back to the run that
    // carries it when it shrinks, when it changes outside that run, and when it goes.
    class Holding {
    public:
        Holding() = default;
        ~Holding() { resizeTo(nullptr, 0); }
        Holding(const Holding &) = delete;
        Holding &operator=(const Holding &) = delete;

        // The object now holds bytes; raises beyond the current run's budget, before the object grows.
        void resize(qint64 bytes) { resizeTo(current(), bytes); }

    private:
        void resizeTo(const std::shared_ptr<RunBudget> &budget, qint64 bytes);

        std::weak_ptr<RunBudget> m_budget;
        qint64 m_carried = 0;
    };
};
