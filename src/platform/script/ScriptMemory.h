#pragma once

#include "RunBudget.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class ScriptValue;

// The memory one engine's script values take, held against a budget: going beyond it stops the run that
// asks for more with ScriptStoppedError ("Script detenido: ..."), which scripts cannot catch.
// Counted are arrays and records with their elements (charged while they live), texts of kTrackedChars or
// more wherever they are (variables, elements, temporaries, host objects: each text buffer once, as long as
// anything holds it) and shorter texts where arrays and records hold them.
// Runs of the engine make it current on their thread (Scope); arrays and records made meanwhile charge it, as
// do host objects that grow (RunBudget::Holding).
class ScriptMemory final : public RunBudget {
public:
    static constexpr qint64 kBudgetBytes = qint64(512) * 1024 * 1024;
    static constexpr qsizetype kTrackedChars = kLongTextChars;
    // What an element, an array and a record take besides what their elements hold.
    static constexpr qint64 kElementBytes = 32;
    static constexpr qint64 kContainerBytes = 128;

    // Makes memory current on this thread, also as its RunBudget, while it lives; scopes nest.
    class Scope {
    public:
        explicit Scope(const std::shared_ptr<ScriptMemory> &memory);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        const std::shared_ptr<ScriptMemory> *m_outer;
        RunBudget::Scope m_budget;
    };
    // What one array or record has charged to the memory current when it was made (none outside runs); given
    // back when it goes.
    class Charge {
    public:
        Charge() : m_memory(currentShared()) {}
        ~Charge() { releaseAll(); }
        Charge(const Charge &) = delete;
        Charge &operator=(const Charge &) = delete;

        // Charges bytes more (a negative amount gives back); raises ScriptStoppedError beyond the budget.
        void add(qint64 bytes);
        // What an element takes besides its slot (elementPayload).
        qint64 payload(const ScriptValue &value) const;
        void releaseAll() noexcept;

    private:
        std::shared_ptr<ScriptMemory> m_memory;
        qint64 m_charged = 0;
    };

    // The memory of the run going on on this thread; null outside runs.
    static ScriptMemory *current();
    static std::shared_ptr<ScriptMemory> currentShared();

    // Arrays, records and host objects: what they take, given back when they shrink or go (from any thread).
    void charge(qint64 bytes) override;
    void release(qint64 bytes) noexcept override;
    // What a value takes inside an array or record: a short text its characters, a long one nothing (it is
    // tracked); tracks a long one.
    qint64 elementPayload(const ScriptValue &value);

    // A text of kTrackedChars or more, counted until nothing but this holds it.
    void track(const QString &text) override;
    // Host work within one call: the pulse comes each time another kPulseUnits have been done.
    void work(qint64 units) override;
    // No longer than scripts' texts (ScriptValue::kMaxTextLength).
    void checkTextLength(qsizetype chars) override;
    // Around a change of a text in place: loosen() lets go of a tracked text so that the change needs no
    // copy, and answers what tighten() takes to count the text again afterwards (and raise beyond the budget).
    const void *loosen(const QString &text) noexcept;
    void tighten(const void *loosened, const QString &text);
    // Lets go of texts that nothing else holds.
    void sweep() noexcept;

    qint64 used() const { return m_containers.load(std::memory_order_relaxed) + m_texts; }

    // Called each time another kPulseBytes have been charged or tracked, or kPulseUnits of work done: the
    // running engine looks at its time limit and stop request there, inside long single operations too.
    void setPulse(std::function<void()> pulse) { m_pulse = std::move(pulse); }
    static constexpr qint64 kPulseBytes = qint64(8) * 1024 * 1024;
    static constexpr qint64 kPulseUnits = qint64(1) << 20;

    // Ends the run: the budget is spent, or the process has no memory left.
    [[noreturn]] static void overBudget();
    [[noreturn]] static void outOfMemory();

private:
    struct Tracked {
        QString text;
        qint64 bytes;
    };
    // Makes room for bytes more, letting go of texts nothing holds first; raises when there is none.
    void reserve(qint64 bytes);
    void pulse(qint64 bytes);
    // Adds amount to since; past every, the pulse comes and since starts again.
    void pulseAfter(qint64 &since, qint64 amount, qint64 every);

    std::atomic<qint64> m_containers{0};
    qint64 m_texts = 0;
    qint64 m_trackedSinceSweep = 0;
    QHash<const void *, Tracked> m_tracked;
    std::function<void()> m_pulse;
    qint64 m_sincePulse = 0;
    qint64 m_workSincePulse = 0;
};
