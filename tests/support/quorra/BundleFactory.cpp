#include "support/quorra/BundleFactory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "support/connectivity/SpawnedProcess.h"

namespace gantrel::test::quorra {

namespace {

const char *cipherName(qsizetype keyLength)
{
    return keyLength == 16 ? "-aes-128-cbc" : keyLength == 24 ? "-aes-192-cbc" : "-aes-256-cbc";
}

} // namespace

QByteArray BundleFactory::run(const QString &program, const QStringList &args, const QByteArray &input,
                              const QString &workingDirectory)
{
    // Not QProcess: see SpawnedProcess (thread suites use these bundles).
    SpawnedProcess::Options options;
    options.workingDirectory = workingDirectory;
    SpawnedProcess p(program, args, options);
    if (!p.started()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    p.write(input);
    p.closeInput();
    if (p.waitForExit(std::chrono::seconds(60)) != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.takeErrors().toStdString();
        return {};
    }
    return p.takeOutput();
}

QByteArray BundleFactory::randomBytes(int count)
{
    QByteArray b(count, '\0');
    for (int i = 0; i < count; ++i)
        b[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

QByteArray BundleFactory::randomText(int count)
{
    static const QByteArray alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!$%&()*+-./;<>?@[]^_{|}~";
    QByteArray t;
    for (int i = 0; i < count; ++i)
        t += alphabet[QRandomGenerator::global()->bounded(static_cast<int>(alphabet.size()))];
    return t;
}

BundleKeyMaterial BundleFactory::generateKeyMaterial()
{
    BundleKeyMaterial m;
    m.salt = randomText(67);
    const QByteArray password = randomBytes(24);
    m.password = QString::fromLatin1(password.toBase64());
    const QByteArray alnum = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 32; ++i)
        m.bundleKey += alnum[QRandomGenerator::global()->bounded(static_cast<int>(alnum.size()))];
    for (int i = 0; i < 16; ++i)
        m.bundleIv += alnum[QRandomGenerator::global()->bounded(static_cast<int>(alnum.size()))];

    const QByteArray kdf =
        run(QStringLiteral("openssl"),
            {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"), QStringLiteral("-kdfopt"),
             QStringLiteral("digest:SHA512"), QStringLiteral("-kdfopt"),
             QStringLiteral("hexpass:") + QString::fromLatin1(password.toHex()), QStringLiteral("-kdfopt"),
             QStringLiteral("hexsalt:") + QString::fromLatin1(m.salt.toHex()), QStringLiteral("-kdfopt"),
             QStringLiteral("iter:40000"), QStringLiteral("PBKDF2")});
    const QByteArray master = QByteArray::fromHex(kdf.trimmed().replace(':', ""));
    EXPECT_EQ(master.size(), 32);
    // "key:::iv" is 51 bytes, 64 enciphered, so its Base64 ends in the two '=' the stored form drops.
    const QByteArray iv = randomBytes(16);
    const QByteArray cipher = encrypt(m.bundleKey + ":::" + m.bundleIv, master, iv);
    const QByteArray full = iv.toBase64() + ':' + cipher.toBase64();
    EXPECT_TRUE(full.endsWith("=="));
    m.keyConstant = QString::fromLatin1(full.left(full.size() - 2));
    return m;
}

QByteArray BundleFactory::deploymentText(const BundleKeyMaterial &m, const QString &skip)
{
    QByteArray text = "# test-only bundle key material\n";
    const std::pair<const char *, QByteArray> values[] = {{"quorra.bundle.salt", m.salt},
                                                          {"quorra.bundle.password", m.password.toLatin1()},
                                                          {"quorra.bundle.keyConstant", m.keyConstant.toLatin1()}};
    for (const auto &[name, value] : values)
        if (skip != QLatin1String(name))
            text += QByteArray(name) + '=' + value + '\n';
    return text;
}

QByteArray BundleFactory::zip(const Entries &entries)
{
    QTemporaryDir dir;
    QStringList names;
    for (const auto &[name, content] : entries) {
        const QString path = dir.filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        names << name;
    }
    run(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-X"), dir.filePath("out.zip")} + names,
        QByteArray(), dir.filePath(QStringLiteral("in")));
    QFile out(dir.filePath("out.zip"));
    EXPECT_TRUE(out.open(QIODevice::ReadOnly));
    return out.readAll();
}

QByteArray BundleFactory::encrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv)
{
    return run(QStringLiteral("openssl"),
               {QStringLiteral("enc"), QLatin1String(cipherName(key.size())), QStringLiteral("-K"),
                QString::fromLatin1(key.toHex()), QStringLiteral("-iv"), QString::fromLatin1(iv.toHex())},
               plain);
}

QString BundleFactory::sha1Hex(const QByteArray &content)
{
    const QByteArray out = run(QStringLiteral("openssl"),
                               {QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-r")}, content);
    return QString::fromLatin1(out.left(40));
}

} // namespace gantrel::test::quorra
