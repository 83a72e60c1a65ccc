/*
 * Each thread keeps a chain of Scope objects, and the innermost one names the current budget. The
 * static helpers forward to that budget and do nothing when no scope is open or its budget is
 * null. Holding moves a host object's byte count between budgets as the object is resized.
 */
#include "RunBudget.h"

namespace {

// Each Scope links to the one it hid, so scopes on a thread must end in the reverse order of their
// start.
thread_local RunBudget::Scope *t_innermost = nullptr;

} // namespace

RunBudget::Scope::Scope(std::shared_ptr<RunBudget> budget) : m_budget(std::move(budget)), m_outer(t_innermost)
{
    t_innermost = this;
}

RunBudget::Scope::~Scope()
{
    t_innermost = m_outer;
}

std::shared_ptr<RunBudget> RunBudget::current()
{
    return t_innermost ? t_innermost->m_budget : nullptr;
}

void RunBudget::reportWork(qint64 units)
{
    if (t_innermost && t_innermost->m_budget)
        t_innermost->m_budget->work(units);
}

void RunBudget::trackText(const QString &text)
{
    if (t_innermost && t_innermost->m_budget)
        t_innermost->m_budget->track(text);
}

void RunBudget::checkText(qsizetype chars)
{
    if (t_innermost && t_innermost->m_budget)
        t_innermost->m_budget->checkTextLength(chars);
}

qint64 RunBudget::textBytes(const QString &text)
{
    constexpr qint64 kHeaderBytes = 32;   // a text buffer's header and the allocator's share
    // E.g. "abc" counts 32 + 2*3 = 38 bytes, while an empty text or one of 1024 characters or more
    // counts 0.
    return text.isEmpty() || text.size() >= kLongTextChars ? 0 : kHeaderBytes + 2 * qint64(text.size());
}

void RunBudget::Holding::resizeTo(const std::shared_ptr<RunBudget> &budget, qint64 bytes)
{
    std::shared_ptr<RunBudget> carrier = m_budget.lock();
    // When the current budget is not the one carrying the bytes, all of them go back to the old
    // one (if it still exists) and the new one starts from zero. E.g. 100 carried under A, then
    // resize to 150 under B, releases 100 from A and charges 150 to B. When charge raises,
    // m_carried keeps the value it had before this step.
    if (carrier != budget) {
        if (carrier)
            carrier->release(m_carried);
        m_carried = 0;
        m_budget = budget;
        carrier = budget;
    }
    if (!carrier)
        return;
    if (bytes > m_carried)
        carrier->charge(bytes - m_carried);
    else
        carrier->release(m_carried - bytes);
    m_carried = bytes;
}
