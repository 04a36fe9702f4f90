#pragma once
// Builds firmware bundle files at test time with the independent command-line tools: zip for the
// archive, openssl for the key derivation (kdf PBKDF2) and the ciphers (enc -aes-*-cbc). The key
// material is generated per test run; nothing of it is stored in the repository.
#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace gantrel::test::quorra {

struct BundleKeyMaterial
{
    QByteArray salt;      // 67 printable ASCII characters
    QString password;     // Base64 text of the master-key password
    QString keyConstant;  // Base64(IV) ":" Base64(ciphertext) without its two final '='
    QByteArray bundleKey; // 32 ASCII characters
    QByteArray bundleIv;  // 16 ASCII characters
};

class BundleFactory
{
public:
    using Entries = std::vector<std::pair<QString, QByteArray>>;

    // Fresh key material; the master key is derived by "openssl kdf".
    static BundleKeyMaterial generateKeyMaterial();
    // The deployment file text holding the material, without the value named skip.
    static QByteArray deploymentText(const BundleKeyMaterial &material, const QString &skip = QString());

    // A ZIP archive of the entries (names may hold folders), made by the zip tool.
    static QByteArray zip(const Entries &entries);
    // AES-CBC with PKCS#5 padding by "openssl enc"; the key length picks AES-128/192/256.
    static QByteArray encrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv);
    static QByteArray encrypt(const QByteArray &plain, const BundleKeyMaterial &material)
    {
        return encrypt(plain, material.bundleKey, material.bundleIv);
    }
    // SHA-1 as lower-case hex, by "openssl dgst".
    static QString sha1Hex(const QByteArray &content);

    static QByteArray randomBytes(int count);
    static QByteArray randomText(int count); // printable, no blank or backslash

    // Runs a tool with the bytes on its standard input and returns its standard output; a failing
    // tool fails the current test.
    static QByteArray run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray(),
                          const QString &workingDirectory = QString());
};

} // namespace gantrel::test::quorra
