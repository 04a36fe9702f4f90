#pragma once
// Certificates for the HTTPS tests, made by the openssl command at test time in a temporary folder:
// a test root CA, a server certificate it signed for 127.0.0.1, one it signed for another host, a
// self-signed server certificate, and a second root CA with the same serial number as the first
// together with a server certificate it signed. For remote support also: a client certificate
// the test root signed, in a PKCS#12 container with a password of its own, and self-signed
// certificates of the service (127.0.0.1 and localhost), of a foreign service on the same
// address and of another host name. openssl runs through SpawnedProcess (not QProcess), so
// suites under ThreadSanitizer can use it.
#include "support/connectivity/SpawnedProcess.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace gantrel::test::net {

class TestPki
{
public:
    struct KeyPair
    {
        QString cert;
        QString key;
    };

    TestPki()
    {
        if (!m_dir.isValid())
            return;
        m_ok = makeRoot(QStringLiteral("ca"), QStringLiteral("Gantrel Test Root")) //
               && makeRoot(QStringLiteral("ca2"), QStringLiteral("Gantrel Second Test Root"))
               && makeServer(QStringLiteral("server"), QStringLiteral("ca"), QStringLiteral("IP:127.0.0.1,DNS:localhost"))
               && makeServer(QStringLiteral("other"), QStringLiteral("ca"), QStringLiteral("DNS:other.example"))
               && makeServer(QStringLiteral("server2"), QStringLiteral("ca2"), QStringLiteral("IP:127.0.0.1"))
               && makeSelfSigned(QStringLiteral("selfsigned"))
               && makeClient(QStringLiteral("client"), QStringLiteral("ca"))
               && makeSelfSigned(QStringLiteral("service"), QStringLiteral("IP:127.0.0.1,DNS:localhost"))
               && makeSelfSigned(QStringLiteral("foreign"), QStringLiteral("IP:127.0.0.1,DNS:localhost"))
               && makeSelfSigned(QStringLiteral("wronghost"), QStringLiteral("DNS:other.example"));
        if (m_ok) {
            // A "system" store of the two roots that share serial number 1.
            QFile bundle(path(QStringLiteral("two-roots.pem")));
            m_ok = bundle.open(QIODevice::WriteOnly) && bundle.write(read(QStringLiteral("ca.pem"))) > 0
                   && bundle.write(read(QStringLiteral("ca2.pem"))) > 0;
        }
    }

    bool ok() const { return m_ok; }
    const QString& diagnostics() const { return m_diagnostics; }

    QString rootCa() const { return path(QStringLiteral("ca.pem")); }
    QString secondRootCa() const { return path(QStringLiteral("ca2.pem")); }
    // A PEM bundle holding both roots.
    QString bothRoots() const { return path(QStringLiteral("two-roots.pem")); }
    KeyPair server() const { return pair(QStringLiteral("server")); }
    KeyPair otherHost() const { return pair(QStringLiteral("other")); }
    KeyPair secondServer() const { return pair(QStringLiteral("server2")); }
    KeyPair selfSigned() const { return pair(QStringLiteral("selfsigned")); }
    // The remote-support client's certificate (signed by rootCa) and its PKCS#12 container.
    KeyPair client() const { return pair(QStringLiteral("client")); }
    QString clientContainer() const { return path(QStringLiteral("client.p12")); }
    const QString& clientContainerPassword() const { return m_containerPassword; }
    // Self-signed: the service (pinned by the client), a foreign one, one for another host.
    KeyPair service() const { return pair(QStringLiteral("service")); }
    KeyPair foreign() const { return pair(QStringLiteral("foreign")); }
    KeyPair wrongHost() const { return pair(QStringLiteral("wronghost")); }
    QByteArray readFile(const QString& name) const { return read(name); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    KeyPair pair(const QString& name) const { return {path(name + ".pem"), path(name + ".key")}; }

    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool openssl(const QStringList& args)
    {
        SpawnedProcess::Options options;
        options.workingDirectory = m_dir.path();
        const auto result = SpawnedProcess::run(QStringLiteral("openssl"), args, std::chrono::seconds(30), {}, options);
        if (!result.exitCode || *result.exitCode != 0) {
            m_diagnostics += "openssl " + args.join(' ') + ": " + QString::fromLocal8Bit(result.errors);
            return false;
        }
        return true;
    }

    bool makeClient(const QString& name, const QString& ca)
    {
        QFile ext(path(name + ".ext"));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=clientAuth\n");
        ext.close();
        m_containerPassword = QString::number(QRandomGenerator::global()->generate64(), 36);
        return openssl(QStringList{"req"} + ecKey()
                       + QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name})
               && openssl({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                           "-set_serial", "2000", "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem"})
               && openssl({"pkcs12", "-export", "-inkey", name + ".key", "-in", name + ".pem", "-out", name + ".p12",
                           "-passout", "pass:" + m_containerPassword});
    }

    static QStringList ecKey() { return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"}; }

    bool makeRoot(const QString& name, const QString& cn)
    {
        return openssl(QStringList{"req", "-x509"} + ecKey()
                       + QStringList{"-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-set_serial", "1",
                                     "-subj", "/O=Gantrel Tests/CN=" + cn, "-addext", "basicConstraints=critical,CA:TRUE",
                                     "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    }

    bool makeServer(const QString& name, const QString& ca, const QString& altNames)
    {
        QFile ext(path(name + ".ext"));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write(("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n"
                   "subjectAltName="
                   + altNames + "\n")
                      .toLatin1());
        ext.close();
        return openssl(QStringList{"req"} + ecKey()
                       + QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name})
               && openssl({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                           "-set_serial", "1000", "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem"});
    }

    bool makeSelfSigned(const QString& name, const QString& altNames = QStringLiteral("IP:127.0.0.1"))
    {
        return openssl(QStringList{"req", "-x509"} + ecKey()
                       + QStringList{"-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj",
                                     "/CN=" + name, "-addext", "subjectAltName=" + altNames});
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_diagnostics;
    QString m_containerPassword;
};

} // namespace gantrel::test::net
