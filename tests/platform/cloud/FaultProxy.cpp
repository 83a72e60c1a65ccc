/*
 * Runs a loopback TCP proxy: the constructor binds a free port and starts acceptLoop, which gives
 * every accepted client its own relay thread and its own connection to the target. Each relay
 * splits the client's bytes into request heads and Content-Length bodies, and asks decide which
 * rules the head's request line meets. Rules, counters, recorded request lines, open sockets and
 * the release flag all live under m_mutex. A reset rule cuts the answer after at most 64 bytes,
 * and a hold rule parks the relay in waitForRelease. The destructor shuts down every open socket
 * so that blocked threads wake before they are joined.
 */
#include "FaultProxy.h"

#include <QUrl>

#include <algorithm>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Ends the connection with a reset instead of an orderly close.
void resetSocket(int fd)
{
    // A zero-second linger makes close drop unsent data and send an RST, so the peer sees a reset
    // instead of end-of-stream.
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

// Loops because send may write fewer bytes than asked, and returns false on an error or a
// zero-byte write. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, so it shows up as a
// failed send.
bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Matching ignores case. The 15 is the length of "content-length:", so "Content-Length: 42" gives
// 42. With no such header, or an unparsable value, the result is 0.
qsizetype contentLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:"))
            return trimmed.mid(15).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

FaultProxy::FaultProxy(const QString &target)
{
    const QUrl targetUrl(target);
    m_targetHost = targetUrl.host().toLatin1();
    // port(80) falls back to 80 when the URL names no port.
    m_targetPort = targetUrl.port(80);

    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0)
        throw std::runtime_error("the proxy cannot listen");
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);

    // Only the port is swapped, so the proxy URL keeps the target's scheme, host and path and
    // serves as a drop-in base URL.
    QUrl url = targetUrl;
    url.setPort(ntohs(address.sin_port));
    m_url = url.toString();
    // Started last, so that m_url and the target fields are set before any relay reads them.
    m_acceptThread = std::thread(&FaultProxy::acceptLoop, this);
}

FaultProxy::~FaultProxy()
{
    {
        // Both flags are set under the lock so that a relay held in waitForRelease leaves it.
        // Shutting down each open socket wakes relays blocked in poll or recv. Relays are joined
        // only after the accept thread has ended, because acceptLoop is what adds to m_relays.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_released = true;
        for (const int fd : m_openSockets)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_changed.notify_all();
    ::shutdown(m_listener, SHUT_RDWR);
    m_acceptThread.join();
    ::close(m_listener);
    for (std::thread &relay : m_relays)
        relay.join();
}

void FaultProxy::failAt(const QByteArray &pattern, int occurrence, Fault fault)
{
    std::lock_guard lock(m_mutex);
    // A Reset rule carries only reset, a Hold rule only hold, and neither carries an action; seen
    // starts at 0.
    m_rules.push_back({pattern, occurrence, 0, fault == Fault::Reset, fault == Fault::Hold, {}});
}

void FaultProxy::runBefore(const QByteArray &pattern, int occurrence, std::function<void()> action)
{
    std::lock_guard lock(m_mutex);
    // An action-only rule. It may share a pattern and occurrence with a fault rule, and decide
    // merges the two.
    m_rules.push_back({pattern, occurrence, 0, false, false, std::move(action)});
}

void FaultProxy::release()
{
    {
        std::lock_guard lock(m_mutex);
        // Nothing ever clears this flag, so after release every later hold rule passes at once.
        m_released = true;
    }
    m_changed.notify_all();
}

int FaultProxy::requests(const QByteArray &pattern) const
{
    std::lock_guard lock(m_mutex);
    // Matches by substring over every recorded request line, in the same way that rules match.
    return int(std::count_if(m_requestLines.begin(), m_requestLines.end(),
                             [&pattern](const QByteArray &line) { return line.contains(pattern); }));
}

bool FaultProxy::holding() const
{
    std::lock_guard lock(m_mutex);
    return m_holding > 0;
}

int FaultProxy::abandoned() const
{
    std::lock_guard lock(m_mutex);
    return m_abandoned;
}

void FaultProxy::acceptLoop()
{
    while (!m_stopping) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        std::lock_guard lock(m_mutex);
        // Checking again under the lock keeps a client accepted during destruction from getting a
        // relay that the destructor's shutdown loop would miss.
        if (m_stopping) {
            ::close(client);
            return;
        }
        m_openSockets.push_back(client);
        m_relays.emplace_back(&FaultProxy::relay, this, client);
    }
}

FaultProxy::Decision FaultProxy::decide(const QByteArray &requestLine)
{
    std::lock_guard lock(m_mutex);
    m_requestLines.push_back(requestLine);
    Decision decision;
    for (Rule &rule : m_rules) {
        // A rule's seen counts every request line that matches it, so a rule with occurrence 2
        // fires on the second match only. After that, seen goes past occurrence and the rule never
        // fires again.
        if (!requestLine.contains(rule.pattern) || ++rule.seen != rule.occurrence)
            continue;
        decision.reset = decision.reset || rule.reset;
        decision.hold = decision.hold || rule.hold;
        // Actions are only collected here; relay runs them after the lock is dropped.
        if (rule.action)
            decision.actions.push_back(rule.action);
    }
    if (decision.hold)
        ++m_holding;
    return decision;
}

bool FaultProxy::waitForRelease(int client)
{
    std::unique_lock lock(m_mutex);
    bool present = true;
    while (!m_released && present) {
        lock.unlock();
        pollfd watch{client, POLLIN | POLLRDHUP, 0};
        // Waits in 20 ms slices with the lock released, so that release and the destructor can
        // take it. A readable socket whose peek returns 0 or an error means the client has gone.
        // Peeking leaves any real data in place for relay to read.
        if (::poll(&watch, 1, 20) > 0) {
            char probe;
            present = ::recv(client, &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
        }
        lock.lock();
    }
    --m_holding;
    if (!present)
        ++m_abandoned;
    return present;
}

void FaultProxy::relay(int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(m_targetPort));
    // inet_pton parses only numeric IPv4 text, so the target host must be written as an address,
    // not a name.
    inet_pton(AF_INET, m_targetHost.constData(), &address.sin_addr);
    if (::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(server);
        // If the target cannot be reached, the client sees a reset right away.
        resetSocket(client);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_openSockets.push_back(server);
    }

    QByteArray inbox;               // client bytes not yet passed on
    qsizetype bodyLeft = -1;        // bytes of the current request's body still to pass; -1 between requests
    bool open = true;
    bool cutAnswer = false;         // the answer now coming is cut after its first bytes
    bool reset = false;
    while (open && !m_stopping) {
        pollfd watch[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(watch, 2, 100) <= 0)
            continue;
        char buffer[65536];
        if (watch[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            // In cut mode only one read of at most 64 bytes is passed on, and then the client is
            // reset.
            const ssize_t got = ::recv(server, buffer, cutAnswer ? 64 : sizeof buffer, 0);
            if (got <= 0 || !sendAll(client, buffer, got))
                open = false;
            if (cutAnswer) {
                reset = true;
                open = false;
            }
        }
        if (!open || !(watch[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        // When the client ends the stream or hits an error, the relay ends with an orderly close.
        if (got <= 0)
            break;
        inbox.append(buffer, got);
        // First passes the rest of the current body, then one complete head at a time. Example:
        // the inbox holds a head with Content-Length 10 and 4 body bytes. The head goes on,
        // bodyLeft becomes 10, the 4 bytes follow, and 6 are left for later reads.
        while (open && !inbox.isEmpty()) {
            if (bodyLeft > 0) {
                const qsizetype part = std::min(bodyLeft, inbox.size());
                open = sendAll(server, inbox.constData(), part);
                inbox.remove(0, part);
                bodyLeft -= part;
                continue;
            }
            const qsizetype headEnd = inbox.indexOf("\r\n\r\n");
            if (headEnd < 0)
                break;   // the request's head is not all here yet
            const QByteArray head = inbox.left(headEnd + 4);
            // Only the request line, up to the first CRLF, is matched against rules.
            const Decision decision = decide(head.left(head.indexOf("\r\n")));
            cutAnswer = decision.reset;
            if (decision.hold && !waitForRelease(client)) {
                open = false;
                break;
            }
            // Actions run after any hold ends and before the head reaches the server.
            for (const auto &action : decision.actions)
                action();
            open = sendAll(server, head.constData(), head.size());
            inbox.remove(0, head.size());
            bodyLeft = contentLength(head);
        }
    }
    std::lock_guard lock(m_mutex);
    // The sockets leave m_openSockets under the lock before they are closed, so the destructor
    // never shuts down a descriptor number that has been reused.
    std::erase(m_openSockets, client);
    std::erase(m_openSockets, server);
    if (reset)
        resetSocket(client);
    else
        ::close(client);
    ::close(server);
}
