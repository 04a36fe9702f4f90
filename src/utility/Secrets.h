#pragma once
// Named deployment values of this installation, read from the per-user deployment file
// ~/.velko/deployment.properties (Java-properties text, key=value; the file must be a regular
// file itself, not a link, FIFO or folder, of at most MAX_FILE_SIZE bytes, accessible by its
// owner only, mode 0600 or stricter, and owned by the user, else it is refused). It is opened
// without waiting, so nothing placed at its path can block start-up; a refused file leaves every
// feature that needs a value closed.
//
// Secrets (passwords, keys, credentials) are handed out with secret(); plain settings (service
// addresses, certificate paths, bucket and region) with setting(). Neither is ever logged; error
// messages name the key and the file, never a value. The file is read once, on first use.

#include "utility/SecretsError.h"

#include <QString>

#include <map>
#include <mutex>
#include <optional>

namespace gantrel::utility {

class Secrets
{
public:
    // Well-known names. Features with needs of their own use their own dotted names.
    static inline const QString ARCHIVE_PASSWORD = QStringLiteral("archive.password");
    static inline const QString OBJECT_STORE_ACCESS_KEY = QStringLiteral("objectstore.accessKey");
    static inline const QString OBJECT_STORE_SECRET_KEY = QStringLiteral("objectstore.secretKey");
    static inline const QString OBJECT_STORE_BUCKET = QStringLiteral("objectstore.bucket");
    static inline const QString OBJECT_STORE_REGION = QStringLiteral("objectstore.region");
    static inline const QString WEB_SERVICE_BASE_URL = QStringLiteral("webservice.baseUrl");
    static inline const QString EXTRA_ROOT_CERTIFICATE = QStringLiteral("tls.extraRootCertificate");

    static constexpr qint64 MAX_FILE_SIZE = 1024 * 1024;

    // $HOME/.velko/deployment.properties
    static QString defaultFilePath();

    // The process-wide reader (of defaultFilePath() unless a test changed it).
    static Secrets& instance();
    // Tests only: points the process-wide reader at another file and forgets what it had read.
    static void setFilePathForTesting(const QString& path);

    explicit Secrets(QString filePath);
    Secrets(const Secrets&) = delete;
    Secrets& operator=(const Secrets&) = delete;

    QString filePath() const;

    // The value, or MissingSecretError when absent or empty; DeploymentFileError when the file is
    // refused. Callers let these end the feature ("fail closed") with the message.
    QString secret(const QString& name) const;
    // The value, or nullopt when absent or empty; DeploymentFileError when the file is refused.
    std::optional<QString> findSecret(const QString& name) const;
    // What secret() says of a value that is absent or empty: callers for which a missing value is
    // the usual course (a deployment without that feature) report it without the exception.
    QString missingSecretText(const QString& name) const;

    // Plain settings, same file and rules: requireSetting throws MissingSecretError, findSetting
    // returns nullopt when absent (and also when the file is missing or refused, so a feature can
    // report itself unreachable without handling exceptions).
    QString requireSetting(const QString& name) const;
    std::optional<QString> findSetting(const QString& name) const;

    // The archive password of the process-wide reader: the stored "archive.password" (Base64
    // without its two padding characters) decoded. MissingSecretError when it is not set up.
    // Never logged.
    static QString archivePassword();

    // Drops what was read; the next access reads the file again.
    void reload();

    // Parses Java-properties text (comments, key=value / key:value / key value, escapes,
    // \uXXXX, line continuations). Public for tests.
    static std::map<QString, QString> parseProperties(const QByteArray& text);

private:
    enum class FileState { NotRead, Missing, Refused, Loaded };

    void ensureLoaded() const; // with m_mutex held
    std::optional<QString> lookup(const QString& name, bool throwIfRefused) const;

    mutable std::mutex m_mutex;
    QString m_filePath;
    mutable FileState m_state = FileState::NotRead;
    mutable std::string m_refusal;
    mutable std::map<QString, QString> m_values;
};

} // namespace gantrel::utility
