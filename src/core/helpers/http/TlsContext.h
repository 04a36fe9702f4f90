#pragma once
// The trust of the tool's HTTPS client: every authority of the system's store plus the extra
// root certificate of the installation, held as one PEM bundle, and the lowest TLS version the
// client accepts. Immutable once built; HttpsOps::createTrustingSSLContext builds one per call.

#include <QByteArray>
#include <QString>

namespace gantrel::core::helpers::http {

class TlsContext
{
public:
    // The extra root's name in the trust store.
    static inline const QString EXTRA_ROOT_ALIAS = QStringLiteral("bluecoat-root");

    TlsContext(QByteArray pemBundle, int authorityCount, bool hasExtraRoot, QString protocol)
        : m_pemBundle(std::move(pemBundle)), m_authorityCount(authorityCount), m_hasExtraRoot(hasExtraRoot),
          m_protocol(std::move(protocol))
    {
    }

    // Every trusted authority, PEM encoded, one after the other.
    const QByteArray& pemBundle() const { return m_pemBundle; }
    // How many authorities the bundle holds (system ones plus the extra root).
    int authorityCount() const { return m_authorityCount; }
    bool hasExtraRoot() const { return m_hasExtraRoot; }
    // "TLSv1.3": the lowest protocol version a connection may use.
    const QString& protocol() const { return m_protocol; }

private:
    QByteArray m_pemBundle;
    int m_authorityCount = 0;
    bool m_hasExtraRoot = false;
    QString m_protocol;
};

} // namespace gantrel::core::helpers::http
