#pragma once

#include "CloudSettings.h"
#include "TableClient.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Reads every page of a cloud table query, following the continuation keys, on a thread of its own,
// so that the next page travels while the caller applies the current one. At most two pages wait.
class PagedTableReader {
public:
    // Fetching ends, a request in progress included, soon after cancelled answers true (asked from the
    // reader's thread).
    PagedTableReader(const CloudSettings &settings, const QString &table, const QString &filter, int pageSize,
                     std::function<bool()> cancelled = {});
    ~PagedTableReader();   // stops fetching, ends a request in progress and waits for the thread
    PagedTableReader(const PagedTableReader &) = delete;
    PagedTableReader &operator=(const PagedTableReader &) = delete;

    // The next page; empty after the last one. Rethrows a failure of the fetching thread, a cancellation
    // included.
    std::optional<TableClient::QueryResult> next();

private:
    void run(CloudSettings settings, QString table, QString filter, int pageSize);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TableClient::QueryResult> m_pages;
    bool m_finished = false;
    std::atomic<bool> m_stop{false};
    std::function<bool()> m_cancelled;
    std::exception_ptr m_error;
    std::thread m_thread;
};
