/*
 * A worker thread started by the constructor fetches query pages ahead of the consumer, keeping at
 * most two waiting. next takes them in order under the same mutex and condition variable. Errors,
 * cancellation included, are stored and rethrown by next once the queued pages are used up; the
 * destructor stops and joins the thread.
 */
#include "PagedTableReader.h"

#include "CloudError.h"

namespace {
const size_t MaxWaitingPages = 2;
}

PagedTableReader::PagedTableReader(const CloudSettings &settings, const QString &table, const QString &filter,
                                   int pageSize, std::function<bool()> cancelled)
    : m_cancelled(std::move(cancelled)), m_thread(&PagedTableReader::run, this, settings, table, filter, pageSize)
{
}

PagedTableReader::~PagedTableReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void PagedTableReader::run(CloudSettings settings, QString table, QString filter, int pageSize)
{
    try {
        // The client's own cancel check also sees m_stop, so the destructor can cut short a
        // request in flight.
        TableClient client(settings, [this] { return m_stop || (m_cancelled && m_cancelled()); });
        QString nextPartition, nextRow;
        do {
            TableClient::QueryResult page = client.queryEntities(table, filter, pageSize, nextPartition, nextRow);
            nextPartition = page.nextPartitionKey;
            nextRow = page.nextRowKey;
            std::unique_lock lock(m_mutex);
            // The wait comes after the fetch, so one more page may be in hand while two wait.
            m_changed.wait(lock, [this] { return m_stop || m_pages.size() < MaxWaitingPages; });
            if (m_stop)
                break;
            if (m_cancelled && m_cancelled())
                throw CloudError(QStringLiteral("Operación cancelada (consulta de la tabla %1)").arg(table.toUpper()));
            m_pages.push_back(std::move(page));
            m_changed.notify_all();
        } while (!nextRow.isEmpty());
    } catch (...) {
        std::lock_guard lock(m_mutex);
        m_error = std::current_exception();
    }
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

std::optional<TableClient::QueryResult> PagedTableReader::next()
{
    std::unique_lock lock(m_mutex);
    // Returns nothing only after the worker has finished and the queue is empty.
    m_changed.wait(lock, [this] { return !m_pages.empty() || m_finished; });
    if (!m_pages.empty()) {
        TableClient::QueryResult page = std::move(m_pages.front());
        m_pages.pop_front();
        m_changed.notify_all();
        return page;
    }
    if (m_error)
        std::rethrow_exception(m_error);
    return std::nullopt;
}
