#pragma once
// The trust of the tool's HTTPS client: every authority of the system's store plus the extra
// root certificate of the installation, held as one PEM bundle, and the lowest TLS version the
// client accepts. Immutable once built; HttpsOps::createTrustingSSLContext builds one per call.
// A pinned context (remote support) trusts one certificate alone, presents a client certificate
// from a PKCS#12 container and speaks TLS 1.3 only.

#include <QByteArray>
#include <QString>

#include <optional>

namespace gantrel::core::helpers::http {

class TlsContext
{
public:
    // The extra root's name in the trust store.
    static inline const QString EXTRA_ROOT_ALIAS = QStringLiteral("bluecoat-root");

    TlsContext(QByteArray pemBundle, int authorityCount, bool hasExtraRoot, QString protocol)
        : m_pemBundle(std::move(pemBundle))
        , m_authorityCount(authorityCount)
        , m_hasExtraRoot(hasExtraRoot)
        , m_protocol(std::move(protocol))
    {
    }

    // The client's certificate and key as a PKCS#12 container with its password.
    struct ClientCertificate
    {
        QByteArray pkcs12;
        QByteArray password;
    };

    // Trusts exactly `pinnedPem`, presents `client`, and refuses every version but TLS 1.3.
    static TlsContext pinned(QByteArray pinnedPem, ClientCertificate client)
    {
        TlsContext context(std::move(pinnedPem), 1, false, QStringLiteral("TLSv1.3"));
        context.m_client = std::move(client);
        context.m_tls13Only = true;
        return context;
    }

    const std::optional<ClientCertificate>& clientCertificate() const { return m_client; }
    // No version above or below TLS 1.3.
    bool tls13Only() const { return m_tls13Only; }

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
    std::optional<ClientCertificate> m_client;
    bool m_tls13Only = false;
};

} // namespace gantrel::core::helpers::http
