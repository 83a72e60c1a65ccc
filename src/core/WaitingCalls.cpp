#include "WaitingCalls.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <exception>
#include <thread>

struct WaitingCalls::Call {
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    bool abandoned = false;
    QPointer<QEventLoop> loop;
    std::exception_ptr error;
    std::thread thread;

    void join()
    {
        if (thread.joinable())
            thread.join();
    }
};

WaitingCalls::WaitingCalls(QObject *owner) : m_owner(owner)
{
}

WaitingCalls::~WaitingCalls()
{
    stopAll();
}

void WaitingCalls::run(const Work &work)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != m_owner->thread()) {
        const std::atomic<bool> never{false};
        work(never);
        return;
    }
    auto call = std::make_shared<Call>();
    QEventLoop loop;
    call->loop = &loop;
    m_calls.push_back(call);
    call->thread = std::thread([call, work, &loop] {
        try {
            work(call->stop);
        } catch (...) {
            call->error = std::current_exception();
        }
        call->finished = true;
        // The loop lives until this thread is joined, which comes after this call.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Quitting the application ends every event loop, and a loop started after that ends at once (-1):
    // the work is then stopped and awaited here.
    while (!call->finished && !call->abandoned) {
        if (loop.exec(QEventLoop::ExcludeUserInputEvents) == -1)
            break;
    }
    if (call->abandoned)
        throw Abandoned();   // stopAll joined the thread; the owner may be gone
    call->stop = true;
    call->join();
    m_calls.remove(call);
    if (call->error)
        std::rethrow_exception(call->error);
}

void WaitingCalls::stopAll()
{
    for (const std::shared_ptr<Call> &call : m_calls) {
        call->stop = true;
        call->abandoned = true;
        if (call->loop)
            call->loop->quit();
    }
    for (const std::shared_ptr<Call> &call : m_calls)
        call->join();
    m_calls.clear();
}
