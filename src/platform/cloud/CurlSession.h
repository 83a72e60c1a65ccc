#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

typedef void CURL;

// One libcurl easy handle: requests of the same session reuse its open connection.
class CurlSession {
public:
    struct Limits {
        long connectSeconds = 10;
        long totalSeconds = 0;   // 0: no overall limit
        long stallSeconds = 60;  // abort when nothing moves for this long
    };

    struct Response {
        long status = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // Value of the first header of that name, in any case; empty when absent.
        QByteArray header(QByteArrayView name) const;
    };

    // Asked about once a second while a request runs; a request ends soon after it answers true.
    using CancelCheck = std::function<bool()>;

    explicit CurlSession(const Limits &limits, CancelCheck cancelled = {});
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    // Sends one request ("Name: value" headers). Throws CloudError naming the operation when no
    // HTTP answer arrives within the limits or the request was cancelled; its answerLost() tells whether
    // any of the request had gone out.
    Response perform(const QByteArray &method, const QByteArray &url, const QList<QByteArray> &headers,
                     const QByteArray &body, const QString &operation);

private:
    CURL *m_curl;
    Limits m_limits;
    CancelCheck m_cancelled;
};
