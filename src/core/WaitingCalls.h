#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>

// Runs calls that wait on the network on a thread of their own while the calling thread waits for each in
// an event loop: its windows stay painted and its timers run, but no user input is taken meanwhile.
// Owned by the object whose calls they are; destroying it stops every call under way first.
class WaitingCalls {
public:
    // stop turns true when the work is asked to end.
    using Work = std::function<void(const std::atomic<bool> &stop)>;

    // Raised by run() when stopAll() ended the wait: the owner is going away and must not be used.
    class Abandoned : public std::runtime_error {
    public:
        Abandoned() : std::runtime_error("Operación cancelada") {}
    };

    explicit WaitingCalls(QObject *owner);
    ~WaitingCalls();
    WaitingCalls(const WaitingCalls &) = delete;
    WaitingCalls &operator=(const WaitingCalls &) = delete;

    // Runs work and returns once it has ended, raising what it raised. work should end soon after stop
    // turns true: that happens when the application quits during the wait (the wait then
    // still returns once work has ended) and on stopAll(). Off the owner's thread work runs in place.
    void run(const Work &work);
    // Asks every call under way to stop and waits for their threads; their run() raise Abandoned.
    void stopAll();

private:
    struct Call;
    QObject *m_owner;
    std::list<std::shared_ptr<Call>> m_calls;
};
