#pragma once
// One HTTPS client: a libcurl handle bound to a TlsContext. Peers and host names are always
// verified against the context's authorities only, redirects are never followed, no proxy is
// used and only https addresses are accepted. Calls block; a stop request of the calling
// WorkerThread ends a transfer within about a second (utility::InterruptedError).
// Every answer is bounded before it costs: its body by the request's maxBodySize (a larger
// Content-Length is refused before any body byte is read, a body without one is cut off once it
// passes the cap), its head by MAX_HEAD_SIZE.
// Not thread-safe: one client per thread; successive calls reuse the connection unless a
// request asks for a fresh one.

#include "core/helpers/http/TlsContext.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace gantrel::core::helpers::http {

class HttpClient
{
public:
    // Largest piece a body sink receives at once.
    static constexpr long PIECE_SIZE = 8192;
    // Largest body a request takes unless it says otherwise: room for any JSON or text answer.
    static constexpr qint64 DEFAULT_MAX_BODY_SIZE = 4 * 1024 * 1024;
    // Largest answer head (status line and all header lines together).
    static constexpr qint64 MAX_HEAD_SIZE = 256 * 1024;

    // Request signing with AWS Signature Version 4 (libcurl's own), e.g. provider "aws:amz:eu-central-1:s3".
    struct AwsSigning
    {
        QByteArray provider;
        QByteArray accessKeyId;
        QByteArray secretAccessKey;
    };

    struct Request
    {
        QByteArray method = "GET"; // GET, HEAD, PUT or POST
        QString url;
        // Bound of the whole call; zero means none.
        std::chrono::milliseconds timeout{0};
        QList<QByteArray> headers; // "Name: value"
        std::optional<QByteArray> body;
        std::optional<AwsSigning> signing;
        // Largest answer body taken, whether kept in Answer::body or handed to a sink.
        qint64 maxBodySize = DEFAULT_MAX_BODY_SIZE;
        // A connection of its own, closed after the call (no reuse either way).
        bool freshConnection = false;
    };

    struct Answer
    {
        long status = 0;
        QByteArray contentType;
        // The answer's Content-Length, when it carried one.
        std::optional<qint64> contentLength;
        // The answer's headers, names in lower case, in the order received.
        QList<std::pair<QByteArray, QByteArray>> headers;
        // The body, unless a sink took it.
        QByteArray body;

        std::optional<QByteArray> header(const QByteArray& lowerCaseName) const;
    };

    // Told once the answer's head has arrived (status, Content-Length or -1); may throw to end the
    // transfer, and the call then throws that.
    using HeadCheck = std::function<void(long status, qint64 contentLength)>;
    // Takes the body piece by piece (at most PIECE_SIZE bytes each) in place of Answer::body.
    using BodySink = std::function<void(const char* data, size_t size)>;

    HttpClient(std::shared_ptr<const TlsContext> context, std::optional<std::chrono::milliseconds> connectTimeout);
    ~HttpClient();
    HttpClient(HttpClient&& other) noexcept;
    HttpClient& operator=(HttpClient&& other) noexcept;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and waits for the whole answer. Throws HttpsError for network, TLS and
    // time-out failures and for an answer above its bounds (the message names the cause),
    // utility::InterruptedError on a stop request.
    Answer send(const Request& request, const HeadCheck& headCheck = {}, const BodySink& sink = {});

    // One line of an answer's head as "Name: value": the name in lower case and the value, both
    // without surrounding blanks; nothing for a line without a name (the status line included).
    static std::optional<std::pair<QByteArray, QByteArray>> parseHeaderLine(const QByteArray& line);

    const TlsContext& context() const { return *m_context; }
    std::optional<std::chrono::milliseconds> connectTimeout() const { return m_connectTimeout; }

private:
    struct Transfer;

    std::shared_ptr<const TlsContext> m_context;
    std::optional<std::chrono::milliseconds> m_connectTimeout;
    void* m_curl = nullptr;
};

} // namespace gantrel::core::helpers::http
