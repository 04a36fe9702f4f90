#pragma once
// Certificates for the HTTPS tests, made by the openssl command at test time in a temporary folder:
// a test root CA, a server certificate it signed for 127.0.0.1, one it signed for another host, a
// self-signed server certificate, and a second root CA with the same serial number as the first
// together with a server certificate it signed.
#include <QDir>
#include <QFile>
#include <QProcess>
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
               && makeSelfSigned(QStringLiteral("selfsigned"));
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
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_diagnostics += "openssl " + args.join(' ') + ": " + QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        return true;
    }

    static QStringList ecKey() { return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"}; }

    bool makeRoot(const QString& name, const QString& cn)
    {
        return openssl(QStringList{"req", "-x509"} + ecKey()
                       + QStringList{"-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-set_serial", "1",
                                     "-subj", "/O=Gantrel Tests/CN=" + cn, "-addext",
                                     "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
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
               && openssl({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-set_serial",
                           "1000", "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem"});
    }

    bool makeSelfSigned(const QString& name)
    {
        return openssl(QStringList{"req", "-x509"} + ecKey()
                       + QStringList{"-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj",
                                     "/CN=" + name, "-addext", "subjectAltName=IP:127.0.0.1"});
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_diagnostics;
};

} // namespace gantrel::test::net
