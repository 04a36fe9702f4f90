// Firmware bundle contents of any shape: the first byte picks the layer. 0: the rest is the
// deciphered archive (enciphered here under a fixed key, then opened as a bundle file); 1: the
// rest is a JSON index read as a manifest. Either loads or leaves an empty bundle, never more.
// fuzz-links: gantrel_quorra
#include "utility/ExactJsonReader.h"
#include "quorra/FirmwareBundle.h"

#include <QCborMap>
#include <QString>

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const gantrel::quorra::FirmwareBundle::BundleKey &fixedKey()
{
    static const gantrel::quorra::FirmwareBundle::BundleKey key{QByteArray("0123456789abcdefFEDCBA9876543210"),
                                                                QByteArray("fuzz-initial-vec")};
    return key;
}

QByteArray encipher(const std::uint8_t *data, std::size_t size)
{
    const auto &key = fixedKey();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(static_cast<qsizetype>(size) + 32, '\0');
    int n1 = 0;
    int n2 = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (!ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.key.constData()),
                              reinterpret_cast<const unsigned char *>(key.iv.constData()))
               != 1
        || EVP_EncryptUpdate(ctx.get(), o, &n1, data, static_cast<int>(size)) != 1
        || EVP_EncryptFinal_ex(ctx.get(), o + n1, &n2) != 1)
        __builtin_trap();
    out.resize(n1 + n2);
    return out;
}

void check(const gantrel::quorra::FirmwareBundle &bundle)
{
    if (bundle.isValid() && bundle.getModuleFirmwares().empty())
        __builtin_trap();
    for (const auto &[type, firmware] : bundle.getModuleFirmwares())
        if (firmware.getModuleType() != type)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    using gantrel::quorra::FirmwareBundle;
    FirmwareBundle::Limits limits;
    limits.maxFileSize = 4u << 20;
    limits.archive.maxEntrySize = 16u << 20;
    limits.archive.maxTotalSize = 16u << 20;
    if (data[0] == 0) {
        check(FirmwareBundle(encipher(data + 1, size - 1), fixedKey(), limits));
    } else if (data[0] == 1) {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1),
                                               static_cast<qsizetype>(size - 1));
        const auto value = gantrel::utility::ExactJsonReader::parse(text);
        if (value && value->isMap())
            check(FirmwareBundle(value->toMap().toJsonObject(), QStringLiteral("/fuzz")));
    }
    return 0;
}
