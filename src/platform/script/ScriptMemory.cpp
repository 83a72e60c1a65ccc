/*
 * Accounts a script run's memory against kBudgetBytes in two pools. One is container bytes, kept
 * in an atomic and charged and released by arrays, records and host objects; each Charge remembers
 * its own total and gives it back when it goes. The other is long texts, kept in m_tracked keyed
 * by buffer pointer so each buffer counts once. When a reservation would exceed the budget,
 * sweep() first drops texts whose only holder is the copy in m_tracked, then overBudget() throws.
 * A thread-local pointer set by Scope lets current() find the running engine's memory.
 */
#include "ScriptMemory.h"

#include "ScriptStoppedError.h"
#include "ScriptValue.h"

namespace {

// Points at the caller's shared_ptr, not a copy. Each Scope restores the outer pointer on
// destruction, so nesting holds only while scopes end in reverse order.
thread_local const std::shared_ptr<ScriptMemory> *t_current = nullptr;

// Texts tracked since the last look at which ones are still held, before the next look.
constexpr qint64 kSweepBytes = qint64(64) * 1024 * 1024;
// A text buffer's header and the allocator's share, besides its characters.
constexpr qint64 kTextBytes = 32;

qint64 bytesOf(const QString &text)
{
    // Capacity counts UTF-16 units of two bytes each: a capacity of 1000 costs 2032 bytes.
    return qint64(text.capacity()) * 2 + kTextBytes;
}

} // namespace

ScriptMemory::Scope::Scope(const std::shared_ptr<ScriptMemory> &memory) : m_outer(t_current), m_budget(memory)
{
    t_current = &memory;
}

ScriptMemory::Scope::~Scope()
{
    t_current = m_outer;
}

void ScriptMemory::Charge::add(qint64 bytes)
{
    if (m_memory)
        m_memory->charge(bytes);
    m_charged += bytes;
}

qint64 ScriptMemory::Charge::payload(const ScriptValue &value) const
{
    const QString *text = value.textPtr();
    return text && !text->isEmpty() && m_memory ? m_memory->elementPayload(value) : 0;
}

void ScriptMemory::Charge::releaseAll() noexcept
{
    if (m_memory)
        m_memory->release(m_charged);
    m_charged = 0;
}

ScriptMemory *ScriptMemory::current()
{
    return t_current ? t_current->get() : nullptr;
}

std::shared_ptr<ScriptMemory> ScriptMemory::currentShared()
{
    return t_current ? *t_current : nullptr;
}

void ScriptMemory::charge(qint64 bytes)
{
    if (bytes > 0)
        reserve(bytes);
    // Negative amounts, which give back, skip the reservation and the pulse.
    m_containers.fetch_add(bytes, std::memory_order_relaxed);
    if (bytes > 0)
        pulse(bytes);
}

void ScriptMemory::pulse(qint64 bytes)
{
    pulseAfter(m_sincePulse, bytes, kPulseBytes);
}

void ScriptMemory::work(qint64 units)
{
    pulseAfter(m_workSincePulse, units, kPulseUnits);
}

void ScriptMemory::pulseAfter(qint64 &since, qint64 amount, qint64 every)
{
    since += amount;
    if (since < every || !m_pulse)
        return;
    since = 0;
    m_pulse();
}

void ScriptMemory::checkTextLength(qsizetype chars)
{
    ScriptValue::checkTextLength(chars);
}

void ScriptMemory::release(qint64 bytes) noexcept
{
    m_containers.fetch_sub(bytes, std::memory_order_relaxed);
}

qint64 ScriptMemory::elementPayload(const ScriptValue &value)
{
    const QString *text = value.textPtr();
    if (!text || text->isEmpty())
        return 0;
    if (text->size() >= kTrackedChars) {
        // A long text is counted in m_tracked instead, so an element holding it adds nothing and
        // the text is not counted twice.
        track(*text);
        return 0;
    }
    return bytesOf(*text);
}

void ScriptMemory::track(const QString &text)
{
    const void *buffer = text.data_ptr().d;
    // Short texts, and texts built into the program (no buffer of their own), are not tracked.
    if (text.size() < kTrackedChars || !buffer || m_tracked.contains(buffer))
        return;
    const qint64 bytes = bytesOf(text);
    // Once 64 MB has been tracked since the last sweep, unheld texts are dropped before the next
    // insert.
    if (m_trackedSinceSweep > kSweepBytes)
        sweep();
    reserve(bytes);
    m_tracked.insert(buffer, {text, bytes});
    m_texts += bytes;
    m_trackedSinceSweep += bytes;
    pulse(bytes);
}

const void *ScriptMemory::loosen(const QString &text) noexcept
{
    if (text.size() < kTrackedChars)
        return nullptr;
    const auto it = m_tracked.find(text.data_ptr().d);
    if (it == m_tracked.end())
        return nullptr;
    // The entry stays, empty, for tighten(): most changes keep the text's buffer, and with it the entry.
    m_texts -= it->bytes;
    it->bytes = 0;
    it->text = QString();
    return it.key();
}

void ScriptMemory::tighten(const void *loosened, const QString &text)
{
    if (!loosened) {
        track(text);
        return;
    }
    const auto it = m_tracked.find(loosened);
    // The change moved the text to another buffer or made it short, so the old entry goes and the
    // text is tracked afresh.
    if (loosened != text.data_ptr().d || text.size() < kTrackedChars) {
        m_tracked.erase(it);
        track(text);
        return;
    }
    const qint64 bytes = bytesOf(text);
    it->text = text;
    it->bytes = bytes;
    m_texts += bytes;
    if (used() > kBudgetBytes) {
        sweep();
        if (used() > kBudgetBytes)
            overBudget();
    }
}

void ScriptMemory::sweep() noexcept
{
    for (auto it = m_tracked.begin(); it != m_tracked.end();) {
        // An entry left empty by a change that failed half-way goes too.
        if (it->text.isDetached() || it->text.isNull()) {
            m_texts -= it->bytes;
            it = m_tracked.erase(it);
        } else {
            ++it;
        }
    }
    m_trackedSinceSweep = 0;
}

void ScriptMemory::reserve(qint64 bytes)
{
    if (used() + bytes <= kBudgetBytes)
        return;
    sweep();
    if (used() + bytes > kBudgetBytes)
        overBudget();
}

void ScriptMemory::overBudget()
{
    throw ScriptStoppedError(QStringLiteral("ocupa más de %1 MB de memoria").arg(kBudgetBytes / (1024 * 1024)));
}

void ScriptMemory::outOfMemory()
{
    throw ScriptStoppedError(QStringLiteral("no queda memoria"));
}
