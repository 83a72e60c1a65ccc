#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// A TCP proxy on 127.0.0.1 in front of an HTTP service of the local cloud store. Requests pass through
// unchanged until a rule meets the request it names (by a text of its request line and its count among
// such requests): then the proxy resets the connection after the first bytes of the answer, holds the
// request unanswered, or runs an action before passing it on.
class FaultProxy {
public:
    enum class Fault { Reset, Hold };

    // target: the service's base URL, e.g. http://127.0.0.1:10002/devstoreaccount1.
    explicit FaultProxy(const QString &target);
    ~FaultProxy();
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    // The same base URL through the proxy.
    QString url() const { return m_url; }

    // The occurrence-th request (from 1) whose request line contains pattern meets fault.
    void failAt(const QByteArray &pattern, int occurrence, Fault fault);
    // action runs on the proxy's thread before the occurrence-th matching request goes on.
    void runBefore(const QByteArray &pattern, int occurrence, std::function<void()> action);
    // Held requests go on, and later ones pass.
    void release();

    // Requests seen so far whose request line contains pattern.
    int requests(const QByteArray &pattern) const;
    bool holding() const;
    // Held requests whose client closed the connection while waiting.
    int abandoned() const;

private:
    struct Rule {
        QByteArray pattern;
        int occurrence;
        int seen = 0;
        bool reset = false;
        bool hold = false;
        std::function<void()> action;
    };
    struct Decision {
        bool reset = false;
        bool hold = false;
        std::vector<std::function<void()>> actions;
    };

    void acceptLoop();
    void relay(int client);
    Decision decide(const QByteArray &requestLine);
    // Waits until released or the client goes away; false when it went away.
    bool waitForRelease(int client);

    int m_listener = -1;
    QByteArray m_targetHost;
    int m_targetPort = 0;
    QString m_url;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::list<Rule> m_rules;
    std::vector<QByteArray> m_requestLines;
    bool m_released = false;
    int m_holding = 0;
    int m_abandoned = 0;
    std::vector<int> m_openSockets;
    std::thread m_acceptThread;
    std::vector<std::thread> m_relays;
};
