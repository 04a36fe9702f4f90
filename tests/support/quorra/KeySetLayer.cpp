#include "support/quorra/KeySetLayer.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace gantrel::test::quorra {

QString KeySetLayer::encrypt(const QByteArray &plain, const QByteArray &key, const Iv &iv)
{
    QByteArray out(plain.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       iv.data());
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n1,
                      reinterpret_cast<const unsigned char *>(plain.constData()), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n1 + n2);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(iv.data()), 16).toBase64() + ":"
                               + out.toBase64());
}

QString KeySetLayer::encrypt(const QByteArray &plain, const QByteArray &key)
{
    Iv iv{};
    RAND_bytes(iv.data(), static_cast<int>(iv.size()));
    return encrypt(plain, key, iv);
}

} // namespace gantrel::test::quorra
