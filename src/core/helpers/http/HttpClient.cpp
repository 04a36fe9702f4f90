#include "core/helpers/http/HttpClient.h"

#include "core/helpers/http/CurlLibrary.h"
#include "core/helpers/http/HttpsError.h"
#include "utility/InterruptedError.h"
#include "utility/ThisThread.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

namespace gantrel::core::helpers::http {

namespace {

std::string bodyTooLarge(qint64 maxBodySize)
{
    return "The answer is larger than the " + std::to_string(maxBodySize) + " bytes allowed";
}

struct HeaderList
{
    const CurlLibrary& curl;
    curl_slist* list = nullptr;
    ~HeaderList() { curl.slistFreeAll(list); }
    void add(const QByteArray& line)
    {
        if (curl_slist* next = curl.slistAppend(list, line.constData()))
            list = next;
        else
            throw std::bad_alloc();
    }
};

} // namespace

std::optional<std::pair<QByteArray, QByteArray>> HttpClient::parseHeaderLine(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    const qsizetype colon = trimmed.indexOf(':');
    if (colon <= 0)
        return std::nullopt;
    return std::pair<QByteArray, QByteArray>{trimmed.left(colon).trimmed().toLower(), trimmed.mid(colon + 1).trimmed()};
}

std::optional<QByteArray> HttpClient::Answer::header(const QByteArray& lowerCaseName) const
{
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return std::nullopt;
}

// State shared with libcurl's callbacks during one send().
struct HttpClient::Transfer
{
    const CurlLibrary* lib = nullptr;
    CURL* curl = nullptr;
    Answer* answer = nullptr;
    const HeadCheck* headCheck = nullptr;
    const BodySink* sink = nullptr;
    const QByteArray* upload = nullptr;
    size_t uploaded = 0;
    qint64 maxBodySize = 0;
    qint64 received = 0;
    qint64 headSize = 0;
    bool headChecked = false;
    bool interrupted = false;
    std::exception_ptr failure;

    // Runs the head check once, before the first piece of the body (or at the end).
    bool checkHead()
    {
        if (headChecked)
            return true;
        headChecked = true;
        long status = 0;
        lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        answer->status = status;
        curl_off_t length = -1;
        lib->easyGetinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (headCheck && *headCheck) {
            try {
                (*headCheck)(status, static_cast<qint64>(length));
            } catch (...) {
                failure = std::current_exception();
                return false;
            }
        }
        return true;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        if (!t->checkHead())
            return 0;
        // A body that announced no length (or another than it sends) ends here once it passes the cap.
        if (static_cast<qint64>(bytes) > t->maxBodySize - t->received) {
            t->failure = std::make_exception_ptr(HttpsError(bodyTooLarge(t->maxBodySize)));
            return 0;
        }
        t->received += static_cast<qint64>(bytes);
        try {
            if (t->sink && *t->sink)
                (*t->sink)(data, bytes);
            else
                t->answer->body.append(data, static_cast<qsizetype>(bytes));
        } catch (...) {
            t->failure = std::current_exception();
            return 0;
        }
        return bytes;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        t->headSize += static_cast<qint64>(bytes);
        if (t->headSize > MAX_HEAD_SIZE) {
            t->failure = std::make_exception_ptr(
                HttpsError("The answer's head is larger than the " + std::to_string(MAX_HEAD_SIZE) + " bytes allowed"));
            return 0;
        }
        const QByteArray line(data, static_cast<qsizetype>(bytes));
        if (line.trimmed().startsWith("HTTP/")) {
            t->answer->headers.clear(); // a new answer head (after "100 Continue")
            return bytes;
        }
        if (auto header = parseHeaderLine(line))
            t->answer->headers.append(std::move(*header));
        return bytes;
    }

    static size_t onUpload(char* buffer, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t room = size * count;
        const size_t left = static_cast<size_t>(t->upload->size()) - t->uploaded;
        const size_t n = std::min(room, left);
        std::memcpy(buffer, t->upload->constData() + t->uploaded, n);
        t->uploaded += n;
        return n;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*>(self);
        if (utility::ThisThread::isInterrupted()) {
            t->interrupted = true;
            return 1;
        }
        return 0;
    }
};

HttpClient::HttpClient(std::shared_ptr<const TlsContext> context, std::optional<std::chrono::milliseconds> connectTimeout)
    : m_context(std::move(context)), m_connectTimeout(connectTimeout)
{
    if (!m_context)
        throw HttpsError("HTTPS client without a TLS context");
    m_curl = CurlLibrary::instance().easyInit();
    if (!m_curl)
        throw HttpsError("Could not create the HTTPS client");
}

HttpClient::~HttpClient()
{
    if (m_curl)
        CurlLibrary::instance().easyCleanup(static_cast<CURL*>(m_curl));
}

HttpClient::HttpClient(HttpClient&& other) noexcept
    : m_context(std::move(other.m_context)), m_connectTimeout(other.m_connectTimeout), m_curl(other.m_curl)
{
    other.m_curl = nullptr;
}

HttpClient& HttpClient::operator=(HttpClient&& other) noexcept
{
    if (this != &other) {
        if (m_curl)
            CurlLibrary::instance().easyCleanup(static_cast<CURL*>(m_curl));
        m_context = std::move(other.m_context);
        m_connectTimeout = other.m_connectTimeout;
        m_curl = other.m_curl;
        other.m_curl = nullptr;
    }
    return *this;
}

HttpClient::Answer HttpClient::send(const Request& request, const HeadCheck& headCheck, const BodySink& sink)
{
    if (!m_curl)
        throw HttpsError("HTTPS client was moved from");
    utility::ThisThread::throwIfInterrupted();
    const CurlLibrary& lib = CurlLibrary::instance();
    CURL* curl = static_cast<CURL*>(m_curl);
    lib.easyReset(curl); // keeps the open connections

    Answer answer;
    Transfer transfer;
    transfer.lib = &lib;
    transfer.curl = curl;
    transfer.answer = &answer;
    transfer.headCheck = &headCheck;
    transfer.sink = &sink;
    transfer.maxBodySize = std::max<qint64>(request.maxBodySize, 0);
    char errorText[CURL_ERROR_SIZE] = {0};

    const QByteArray url = request.url.toUtf8();
    curl_blob trust{};
    trust.data = const_cast<char*>(m_context->pemBundle().constData());
    trust.len = static_cast<size_t>(m_context->pemBundle().size());
    trust.flags = CURL_BLOB_COPY;

    lib.easySetopt(curl, CURLOPT_URL, url.constData());
    lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib.easySetopt(curl, CURLOPT_PROXY, "");
    lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Trust exactly the context's authorities: no built-in bundle or folder besides them.
    lib.easySetopt(curl, CURLOPT_CAINFO, nullptr);
    lib.easySetopt(curl, CURLOPT_CAPATH, nullptr);
    lib.easySetopt(curl, CURLOPT_CAINFO_BLOB, &trust);
    lib.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const long maxVersion = m_context->tls13Only() ? static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3) : 0L;
    lib.easySetopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_3) | maxVersion);
    curl_blob clientBlob{};
    if (const auto& client = m_context->clientCertificate()) {
        clientBlob.data = const_cast<char*>(client->pkcs12.constData());
        clientBlob.len = static_cast<size_t>(client->pkcs12.size());
        clientBlob.flags = CURL_BLOB_COPY;
        lib.easySetopt(curl, CURLOPT_SSLCERT_BLOB, &clientBlob);
        lib.easySetopt(curl, CURLOPT_SSLCERTTYPE, "P12");
        lib.easySetopt(curl, CURLOPT_KEYPASSWD, client->password.constData());
    }
    if (request.freshConnection) {
        lib.easySetopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        lib.easySetopt(curl, CURLOPT_FORBID_REUSE, 1L);
    }
    lib.easySetopt(curl, CURLOPT_BUFFERSIZE, PIECE_SIZE);
    if (m_connectTimeout)
        lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeout->count()));
    if (request.timeout.count() > 0)
        lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    lib.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    lib.easySetopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    lib.easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    lib.easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);

    HeaderList headers{lib};
    for (const QByteArray& line : request.headers)
        headers.add(line);

    // An announced length above the cap is refused before any body byte is read. A HEAD's length
    // describes a body it does not send, so it is left to the caller.
    if (request.method != "HEAD")
        lib.easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBodySize));
    if (request.method == "HEAD") {
        lib.easySetopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.method == "PUT") {
        static const QByteArray empty;
        transfer.upload = request.body ? &*request.body : &empty;
        lib.easySetopt(curl, CURLOPT_UPLOAD, 1L);
        lib.easySetopt(curl, CURLOPT_READFUNCTION, &Transfer::onUpload);
        lib.easySetopt(curl, CURLOPT_READDATA, &transfer);
        lib.easySetopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(transfer.upload->size()));
        headers.add("Expect:"); // small bodies: no "100 Continue" round trip
    } else if (request.method == "POST") {
        static const QByteArray empty;
        const QByteArray& body = request.body ? *request.body : empty;
        lib.easySetopt(curl, CURLOPT_POST, 1L);
        lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        lib.easySetopt(curl, CURLOPT_COPYPOSTFIELDS, body.constData());
        headers.add("Expect:");
    } else if (request.method != "GET") {
        throw HttpsError("Unsupported HTTP method " + request.method.toStdString());
    }
    if (request.signing) {
        lib.easySetopt(curl, CURLOPT_AWS_SIGV4, request.signing->provider.constData());
        lib.easySetopt(curl, CURLOPT_USERNAME, request.signing->accessKeyId.constData());
        lib.easySetopt(curl, CURLOPT_PASSWORD, request.signing->secretAccessKey.constData());
    }
    lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers.list);

    const CURLcode code = lib.easyPerform(curl);
    // Credentials are not left in the handle for the next request.
    lib.easySetopt(curl, CURLOPT_USERNAME, nullptr);
    lib.easySetopt(curl, CURLOPT_PASSWORD, nullptr);
    lib.easySetopt(curl, CURLOPT_KEYPASSWD, nullptr);
    lib.easySetopt(curl, CURLOPT_ERRORBUFFER, nullptr);

    if (transfer.failure)
        std::rethrow_exception(transfer.failure);
    if (transfer.interrupted)
        throw utility::InterruptedError();
    if (code == CURLE_FILESIZE_EXCEEDED) {
        bool ok = false;
        const qint64 announced = answer.header("content-length").value_or(QByteArray()).toLongLong(&ok);
        if (ok && announced > transfer.maxBodySize)
            throw HttpsError("The answer announces " + std::to_string(announced) + " bytes, more than the "
                             + std::to_string(transfer.maxBodySize) + " allowed");
        throw HttpsError(bodyTooLarge(transfer.maxBodySize));
    }
    if (code != CURLE_OK) {
        std::string message = lib.easyStrerror(code);
        if (errorText[0] != '\0')
            message += std::string(": ") + errorText;
        throw HttpsError(message);
    }
    transfer.checkHead(); // an answer without a body
    if (transfer.failure)
        std::rethrow_exception(transfer.failure);

    char* type = nullptr;
    if (lib.easyGetinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        answer.contentType = QByteArray(type);
    curl_off_t length = -1;
    if (lib.easyGetinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        answer.contentLength = static_cast<qint64>(length);
    return answer;
}

} // namespace gantrel::core::helpers::http
