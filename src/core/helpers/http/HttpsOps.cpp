#include "core/helpers/http/HttpsOps.h"

#include "core/helpers/http/HttpsError.h"
#include "utility/ProgressNotifier.h"
#include "utility/RegularFile.h"
#include "utility/Secrets.h"

#include <QStringDecoder>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <exception>
#include <mutex>

namespace gantrel::core::helpers::http {

namespace {

// The most a download reserves ahead for an announced length.
constexpr qint64 MAX_RESERVED_BYTES = 256LL * 1024 * 1024;

std::mutex& sourcesMutex()
{
    static std::mutex m;
    return m;
}

std::optional<HttpsOps::TrustSources>& sourcesOverride()
{
    static std::optional<HttpsOps::TrustSources> s;
    return s;
}

struct BioDeleter
{
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Deleter
{
    void operator()(X509* x) const { X509_free(x); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;
using Cert = std::unique_ptr<X509, X509Deleter>;

Bio memoryBio(const QByteArray& bytes)
{
    Bio bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
    if (!bio)
        throw std::bad_alloc();
    return bio;
}

// Every certificate of a PEM text, in order; other PEM blocks are skipped.
std::vector<Cert> readPemCertificates(const QByteArray& text)
{
    std::vector<Cert> certs;
    Bio bio = memoryBio(text);
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
    if (!infos)
        return certs;
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos, i);
        if (info->x509) {
            X509_up_ref(info->x509);
            certs.emplace_back(info->x509);
        }
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    return certs;
}

void appendPem(QByteArray& out, X509* cert)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
        throw HttpsError("Could not encode a trusted certificate");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    out.append(data, size);
}

Cert readExtraRoot(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = utility::RegularFile::read(path, HttpsOps::MAX_EXTRA_ROOT_SIZE);
    } catch (const utility::RegularFileError& e) {
        throw HttpsError("Could not read the extra root certificate " + path.toStdString() + ": " + e.what());
    }
    auto pem = readPemCertificates(bytes);
    if (!pem.empty())
        return std::move(pem.front());
    const auto* der = reinterpret_cast<const unsigned char*>(bytes.constData());
    Cert cert(d2i_X509(nullptr, &der, static_cast<long>(bytes.size())));
    if (!cert)
        throw HttpsError("The extra root certificate " + path.toStdString() + " is no X.509 certificate");
    return cert;
}

} // namespace

void HttpsOps::setTrustSourcesForTesting(std::optional<TrustSources> sources)
{
    std::lock_guard lock(sourcesMutex());
    sourcesOverride() = std::move(sources);
}

HttpsOps::TrustSources HttpsOps::trustSources()
{
    {
        std::lock_guard lock(sourcesMutex());
        if (sourcesOverride())
            return *sourcesOverride();
    }
    TrustSources sources;
    sources.extraRoot = utility::Secrets::instance().findSetting(utility::Secrets::EXTRA_ROOT_CERTIFICATE);
    return sources;
}

std::shared_ptr<const TlsContext> HttpsOps::createTrustingSSLContext()
{
    const TrustSources sources = trustSources();
    std::vector<Cert> authorities;
    try {
        authorities = readPemCertificates(utility::RegularFile::read(sources.systemBundle, MAX_SYSTEM_BUNDLE_SIZE));
    } catch (const utility::RegularFileError& e) {
        throw HttpsError(std::string("Default trust manager not found: ") + e.what());
    }
    if (authorities.empty())
        throw HttpsError("Default trust manager not found");

    QByteArray pem;
    bool extra = false;
    if (sources.extraRoot && !sources.extraRoot->isEmpty()) {
        Cert root = readExtraRoot(*sources.extraRoot);
        appendPem(pem, root.get());
        extra = true;
    }
    // Every system authority is kept, also several with one serial number.
    for (const Cert& cert : authorities)
        appendPem(pem, cert.get());
    return std::make_shared<const TlsContext>(std::move(pem), static_cast<int>(authorities.size()) + (extra ? 1 : 0),
                                              extra, PROTOCOL);
}

HttpClient HttpsOps::createSecureHttpClient()
{
    return HttpClient(createTrustingSSLContext(), std::chrono::milliseconds(CONNECT_TIMEOUT));
}

QString HttpsOps::decodeText(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset;
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

QString HttpsOps::get(const QString& url, std::chrono::milliseconds timeout, qint64 maxSize)
{
    // No connect time-out of its own: the request time-out bounds the whole call.
    HttpClient client(createTrustingSSLContext(), std::nullopt);
    HttpClient::Request request;
    request.url = url;
    request.timeout = timeout;
    request.maxBodySize = maxSize;
    const auto answer = client.send(request, [](long status, qint64) {
        if (status != 200)
            throw HttpsError("Failed to get resource. Status code: " + std::to_string(status));
    });
    return decodeText(answer.body, answer.contentType);
}

QByteArray HttpsOps::downloadWithProgress(const QString& url, utility::ProgressNotifier* notifier,
                                          std::chrono::milliseconds timeout, qint64 maxSize)
{
    HttpClient client = createSecureHttpClient();

    HttpClient::Request head;
    head.method = "HEAD";
    head.url = url;
    head.timeout = HEAD_TIMEOUT;
    const auto headAnswer = client.send(head);
    // A HEAD that did not answer 200 (404, 405: the server does not serve HEAD) leaves it to the GET;
    // the length it carries describes its own answer, not the file.
    qint64 announced = headAnswer.status == 200 && headAnswer.contentLength ? *headAnswer.contentLength : -1;
    if (announced > maxSize)
        throw HttpsError("Failed to download file: " + std::to_string(announced) + " bytes announced, more than the "
                         + std::to_string(maxSize) + " allowed");

    QByteArray data;
    qint64 received = 0;
    auto progress = [&](double fraction) {
        if (notifier && announced >= 1)
            notifier->updateProgress(fraction);
    };

    HttpClient::Request get;
    get.url = url;
    get.timeout = timeout;
    get.maxBodySize = maxSize;
    try {
        client.send(
            get,
            [&](long status, qint64 length) {
                if (status != 200)
                    throw HttpsError("Failed to download file. Status code: " + std::to_string(status));
                if (announced < 0 && length >= 0)
                    announced = length;
                // One buffer of the announced size, within a bound, so the body is not copied as it grows.
                if (announced > 0)
                    data.reserve(static_cast<qsizetype>(std::min<qint64>(announced, MAX_RESERVED_BYTES)));
            },
            [&](const char* piece, size_t size) {
                data.append(piece, static_cast<qsizetype>(size));
                received += static_cast<qint64>(size);
                progress(static_cast<double>(received) / static_cast<double>(announced));
            });
    } catch (...) {
        if (notifier && announced >= 1 && received > 0)
            notifier->updateFinished(false);
        throw;
    }

    if (announced >= 1) {
        progress(static_cast<double>(received) / static_cast<double>(announced));
        if (received == announced) {
            progress(1.0);
            if (notifier)
                notifier->updateFinished(true);
        } else {
            if (notifier)
                notifier->updateFinished(false);
            throw HttpsError("Failed to download file: received " + std::to_string(received) + " of "
                             + std::to_string(announced) + " announced bytes");
        }
    } else if (announced == 0 && received != 0) {
        throw HttpsError("Failed to download file: received " + std::to_string(received) + " of 0 announced bytes");
    }
    return data;
}

} // namespace gantrel::core::helpers::http
