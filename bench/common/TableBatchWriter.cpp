/*
 * Uploads rows as entity group transactions. insert first cuts the rows into batches, then several
 * threads each sign and post batches taken in turn from a shared atomic counter; batchBody lays
 * out each multipart request. Each thread builds its own endpoint, signer and session. The first
 * failure in any thread stops the others from taking new batches and is rethrown once all threads
 * have joined.
 */
#include "TableBatchWriter.h"

#include "CloudError.h"
#include "CurlSession.h"
#include "EntityJsonWriter.h"
#include "SharedKeySigner.h"
#include "StorageEndpoint.h"

#include <QUuid>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {
QByteArray boundary(const char *prefix)
{
    return prefix + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

// The multipart body of one change set of inserts.
QByteArray batchBody(const QByteArray &batch, const QByteArray &tableUrl, const QList<CloudRow> &rows, qsizetype from,
                     qsizetype count)
{
    const QByteArray changeSet = boundary("changeset_");
    // The body nests one changeset inside the batch. Each insert is its own application/http part
    // within the changeset, and both boundaries are closed at the end.
    QByteArray body = "--" + batch + "\r\nContent-Type: multipart/mixed; boundary=" + changeSet + "\r\n\r\n";
    for (qsizetype i = from; i < from + count; ++i) {
        body += "--" + changeSet + "\r\n"
                "Content-Type: application/http\r\n"
                "Content-Transfer-Encoding: binary\r\n\r\n"
                "POST " + tableUrl + " HTTP/1.1\r\n"
                "Content-Type: application/json\r\n"
                "Accept: application/json;odata=minimalmetadata\r\n"
                "Prefer: return-no-content\r\n"
                "DataServiceVersion: 3.0\r\n\r\n"
                + EntityJsonWriter::write(rows.at(i)) + "\r\n";
    }
    body += "--" + changeSet + "--\r\n--" + batch + "--\r\n";
    return body;
}
}

TableBatchWriter::TableBatchWriter(const CloudSettings &settings, int writers) : m_settings(settings), m_writers(writers) {}

void TableBatchWriter::insert(const QString &table, const QList<CloudRow> &rows)
{
    // Batches never cross a partition.
    QList<QPair<qsizetype, qsizetype>> batches;
    // Only consecutive rows of one partition share a batch, up to RowsPerBatch. So 250 rows of one
    // partition give (0,100), (100,100) and (200,50), while partitions A, A, B, A give three
    // batches.
    for (qsizetype start = 0; start < rows.size();) {
        const QString partition = rows.at(start).value(QStringLiteral("PartitionKey"));
        qsizetype end = start + 1;
        while (end < rows.size() && end - start < RowsPerBatch && rows.at(end).value(QStringLiteral("PartitionKey")) == partition)
            ++end;
        batches.append({start, end - start});
        start = end;
    }
    std::atomic<qsizetype> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto write = [&] {
        try {
            const StorageEndpoint endpoint(m_settings.tableEndpoint);
            const SharedKeySigner signer(m_settings.accountName, m_settings.accountKey);
            // The local store takes longer over each batch as the table grows.
            CurlSession session(CurlSession::Limits{10, 0, 600});
            const QByteArray tableUrl = endpoint.url(table.toUpper().toUtf8());
            // next++ hands each thread a distinct batch index, and a thread ends once the index
            // passes the last batch.
            for (qsizetype b = next++; b < batches.size(); b = next++) {
                const QByteArray batch = boundary("batch_");
                const QByteArray body = batchBody(batch, tableUrl, rows, batches.at(b).first, batches.at(b).second);
                const QByteArray contentType = "multipart/mixed; boundary=" + batch;
                // The date is taken for each request because it is one of the inputs to the signed
                // authorization below.
                const QByteArray date = SharedKeySigner::httpDate(QDateTime::currentDateTimeUtc());
                const QList<QByteArray> headers{
                    "x-ms-date: " + date, "x-ms-version: 2021-12-02", "Accept: application/json;odata=minimalmetadata",
                    "DataServiceVersion: 3.0", "MaxDataServiceVersion: 3.0;NetFx", "Content-Type: " + contentType,
                    "Authorization: " + signer.tableAuthorization("POST", contentType, date, endpoint.path("$batch"))};
                const CurlSession::Response response =
                    session.perform("POST", endpoint.url("$batch"), headers, body, QStringLiteral("lote de %1").arg(table));
                // The change set's answer: one 204 per insert, or the first refusal.
                if (response.status != 202 || response.body.count("HTTP/1.1 204") != batches.at(b).second)
                    throw CloudError(QStringLiteral("Lote rechazado (HTTP %1): %2")
                                         .arg(response.status)
                                         .arg(QString::fromUtf8(response.body.left(400))),
                                     int(response.status));
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            // Setting next to the batch count makes every other thread's next fetch fall past the
            // end, so each stops after the batch it is writing. Only the first exception is kept.
            next = batches.size();
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < m_writers; ++w)
        threads.emplace_back(write);
    for (std::thread &thread : threads)
        thread.join();
    // The exception is rethrown only after every thread has joined, since the threads use rows and
    // the locals of this frame.
    if (failure)
        std::rethrow_exception(failure);
}
