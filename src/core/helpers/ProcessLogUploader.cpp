#include "core/helpers/ProcessLogUploader.h"

#include "core/helpers/http/HttpClient.h"
#include "core/helpers/http/HttpsOps.h"
#include "utility/Secrets.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <chrono>
#include <memory>
#include <new>

namespace gantrel::core::helpers {

namespace {

constexpr std::chrono::seconds CONNECT_TIMEOUT{10};
constexpr std::chrono::seconds REQUEST_TIMEOUT{60};

// Wipes a buffer that held key material when it goes.
struct Wiped
{
    QByteArray bytes;
    ~Wiped()
    {
        if (!bytes.isEmpty())
            OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

struct CipherDeleter
{
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::optional<QByteArray> base64(const QString& text)
{
    auto result = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

QString encodedKey(const QString& key)
{
    QStringList segments = key.split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return segments.join(QLatin1Char('/'));
}

} // namespace

std::atomic<bool> ProcessLogUploader::s_developmentBuild{false};

void ProcessLogUploader::setDevelopmentBuild(bool development)
{
    s_developmentBuild.store(development);
}
bool ProcessLogUploader::isDevelopmentBuild()
{
    return s_developmentBuild.load();
}

bool ProcessLogUploader::isReleaseVersion(const QString& versionText)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+\\.[0-9]+(\\.[0-9]+)?(-[0-9]+)?$"));
    return pattern.match(versionText).hasMatch();
}

QString ProcessLogUploader::objectKey(const QString& name)
{
    return isDevelopmentBuild() ? DEBUG_PREFIX + name : name;
}

std::optional<ProcessLogUploader::Settings> ProcessLogUploader::settingsFromDeployment()
{
    try {
        const auto& secrets = utility::Secrets::instance();
        Settings settings;
        const auto credentials = secrets.findSecret(CREDENTIALS_SECRET);
        const auto password = secrets.findSecret(KEY_PASSWORD_SECRET);
        const auto salt = secrets.findSecret(KEY_SALT_SECRET);
        const auto bucket = secrets.findSetting(utility::Secrets::OBJECT_STORE_BUCKET);
        if (!credentials || !password || !salt || !bucket)
            return std::nullopt;
        settings.encipheredCredentials = *credentials;
        settings.keyPassword = *password;
        settings.keySalt = *salt;
        settings.bucket = bucket->trimmed();
        if (const auto region = secrets.findSetting(utility::Secrets::OBJECT_STORE_REGION))
            settings.region = region->trimmed();
        settings.endpoint = secrets.findSetting(ENDPOINT_SETTING);
        return settings;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt; // a refused deployment file: the upload is unreachable
    }
}

std::optional<QByteArray> ProcessLogUploader::decryptCredentials(const Settings& settings)
{
    const qsizetype colon = settings.encipheredCredentials.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const auto iv = base64(settings.encipheredCredentials.left(colon));
    const auto cipherText = base64(settings.encipheredCredentials.mid(colon + 1));
    if (!iv || !cipherText || iv->size() != 16 || cipherText->isEmpty() || cipherText->size() % 16 != 0)
        return std::nullopt;

    Wiped password{settings.keyPassword.toUtf8()};
    const QByteArray salt = settings.keySalt.toLatin1();
    Wiped key{QByteArray(32, '\0')};
    if (PKCS5_PBKDF2_HMAC(password.bytes.constData(), static_cast<int>(password.bytes.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          KEY_ITERATIONS, EVP_sha512(), 32, reinterpret_cast<unsigned char*>(key.bytes.data()))
        != 1)
        return std::nullopt;

    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw std::bad_alloc();
    Wiped plain{QByteArray(cipherText->size() + 16, '\0')};
    int written = 0;
    int last = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.bytes.data());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.bytes.constData()),
                           reinterpret_cast<const unsigned char*>(iv->constData()))
            != 1
        || EVP_DecryptUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(cipherText->constData()),
                             static_cast<int>(cipherText->size()))
               != 1
        || EVP_DecryptFinal_ex(ctx.get(), out + written, &last) != 1)
        return std::nullopt; // wrong key or damaged text: the padding does not check
    return QByteArray(plain.bytes.constData(), written + last);
}

bool ProcessLogUploader::uploadLog(const QString& content, const QString& name)
{
    if (content.trimmed().isEmpty())
        return false;
    const auto settings = settingsFromDeployment();
    if (!settings)
        return false;
    return uploadLog(content, name, *settings);
}

bool ProcessLogUploader::uploadLog(const QString& content, const QString& name, const Settings& settings)
{
    if (content.trimmed().isEmpty() || name.trimmed().isEmpty())
        return false;
    try {
        const auto credentials = decryptCredentials(settings);
        if (!credentials)
            return false;
        Wiped plain{*credentials};
        const QList<QByteArray> parts = plain.bytes.split(':');
        if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
            return false;
        Wiped keyId{parts[0]};
        Wiped secret{parts[1]};

        const QByteArray body = content.toUtf8();
        const QString region = settings.region.trimmed().isEmpty() ? DEFAULT_REGION : settings.region.trimmed();
        if (settings.bucket.isEmpty() || settings.bucket.contains(QLatin1Char('/')))
            return false;
        const QString key = encodedKey(objectKey(name));

        QString url;
        if (settings.endpoint && !settings.endpoint->trimmed().isEmpty()) {
            QString endpoint = settings.endpoint->trimmed();
            while (endpoint.endsWith(QLatin1Char('/')))
                endpoint.chop(1);
            url = endpoint + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(settings.bucket))
                  + QLatin1Char('/') + key;
        } else {
            url = QStringLiteral("https://%1.s3.%2.amazonaws.com/%3").arg(settings.bucket, region, key);
        }
        if (!url.startsWith(QLatin1String("https://")))
            return false;

        http::HttpClient client(http::HttpsOps::createTrustingSSLContext(), std::chrono::milliseconds(CONNECT_TIMEOUT));
        http::HttpClient::Request request;
        request.method = "PUT";
        request.url = url;
        request.timeout = REQUEST_TIMEOUT;
        request.body = body;
        request.headers = {"Content-Type: application/json",
                           "x-amz-content-sha256: " + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()};
        request.signing = http::HttpClient::AwsSigning{"aws:amz:" + region.toLatin1() + ":s3", keyId.bytes, secret.bytes};
        const auto answer = client.send(request);
        const auto etag = answer.header("etag");
        return answer.status >= 200 && answer.status < 300 && etag && !etag->trimmed().isEmpty();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

} // namespace gantrel::core::helpers
