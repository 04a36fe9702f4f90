#pragma once
// Puts one report text as one JSON object into the maker's process-log bucket of the cloud object
// store (S3 interface, request signed with AWS Signature Version 4). Knows nothing of the report:
// callers give the text and the object's name. Stateless; blocks for the whole exchange, so call
// it away from the UI thread; calls may overlap.
//
// Settings of the installation (deployment file, never compiled in):
//   objectstore.credentials  secret: Base64(16-byte IV) ":" Base64(AES-256-CBC ciphertext of "keyId:secretKey")
//   objectstore.keyPassword  secret: password of the key derivation (PBKDF2-HMAC-SHA512, 40,000 rounds)
//   objectstore.keySalt      secret: 50 printable ASCII characters
//   objectstore.bucket       the process-log bucket
//   objectstore.region       default "eu-central-1"
//   objectstore.endpoint     optional https address of an S3-compatible store (path-style requests);
//                            default https://<bucket>.s3.<region>.amazonaws.com
// Nothing of them, nor of the exchange, is ever logged or shown.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

namespace gantrel::core::helpers {

class ProcessLogUploader
{
public:
    static inline const QString CREDENTIALS_SECRET = QStringLiteral("objectstore.credentials");
    static inline const QString KEY_PASSWORD_SECRET = QStringLiteral("objectstore.keyPassword");
    static inline const QString KEY_SALT_SECRET = QStringLiteral("objectstore.keySalt");
    static inline const QString ENDPOINT_SETTING = QStringLiteral("objectstore.endpoint");
    static inline const QString DEFAULT_REGION = QStringLiteral("eu-central-1");
    static inline const QString DEBUG_PREFIX = QStringLiteral("debug/");
    static constexpr int KEY_ITERATIONS = 40000;

    struct Settings
    {
        QString encipheredCredentials;
        QString keyPassword;
        QString keySalt;
        QString region = DEFAULT_REGION;
        QString bucket;
        std::optional<QString> endpoint;
    };

    ProcessLogUploader() = delete;

    // True when the store confirmed the object (an entity tag that is not blank); false in every
    // other case, silently: blank content, settings missing or malformed, wrong key, network
    // failures, refusals. Only failures of the run time itself (out of memory) pass through.
    static bool uploadLog(const QString& content, const QString& name);
    static bool uploadLog(const QString& content, const QString& name, const Settings& settings);

    // The settings of the installation, or nullopt when one is missing.
    static std::optional<Settings> settingsFromDeployment();

    // The object key: "debug/" + name in a development build, the name otherwise.
    static QString objectKey(const QString& name);
    // The development-build flag the shell keeps: set whenever it reads its version text.
    static void setDevelopmentBuild(bool development);
    static bool isDevelopmentBuild();
    // A plain release version: digits "." digits, optionally "." digits, optionally "-" digits.
    static bool isReleaseVersion(const QString& versionText);

    // "keyId:secretKey" from the enciphered credentials, or nullopt when they do not decrypt.
    static std::optional<QByteArray> decryptCredentials(const Settings& settings);

private:
    static std::atomic<bool> s_developmentBuild;
};

} // namespace gantrel::core::helpers
