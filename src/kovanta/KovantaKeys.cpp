#include "kovanta/KovantaKeys.h"

#include "kovanta/KovantaError.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"
#include "utility/SecretsError.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <stdexcept>

namespace gantrel::kovanta {

namespace {

struct Installed
{
    std::atomic<std::shared_ptr<const KovantaKeys>> keys;
    std::atomic<bool> readSecrets{false};
};

Installed &installed()
{
    static Installed slot;
    return slot;
}

// Exactly N bytes of hexadecimal text, or nothing.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> hexValue(const QString &text)
{
    const QByteArray latin = text.trimmed().toLatin1();
    if (latin.size() != static_cast<qsizetype>(2 * N))
        return std::nullopt;
    for (const char c : latin)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(latin);
    std::array<std::uint8_t, N> out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> requireHex(const utility::Secrets &secrets, const QString &name)
{
    const auto value = hexValue<N>(secrets.secret(name));
    if (!value)
        throw std::invalid_argument(
            QStringLiteral("%1 is not %2 bytes of hexadecimal text").arg(name).arg(N).toStdString());
    return *value;
}

bool isKeyed(int slot)
{
    return std::find(KovantaKeys::KeyedSlots.begin(), KovantaKeys::KeyedSlots.end(), slot)
           != KovantaKeys::KeyedSlots.end();
}

} // namespace

KovantaKeys::AesCrypt::AesCrypt(const Key &key, const Iv &iv)
    : m_iv(iv), m_encrypt(EVP_CIPHER_CTX_new()), m_decrypt(EVP_CIPHER_CTX_new())
{
    if (!m_encrypt || !m_decrypt || EVP_EncryptInit_ex(m_encrypt, EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1
        || EVP_DecryptInit_ex(m_decrypt, EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1
        || EVP_CIPHER_CTX_set_padding(m_encrypt, 0) != 1 || EVP_CIPHER_CTX_set_padding(m_decrypt, 0) != 1) {
        EVP_CIPHER_CTX_free(m_encrypt);
        EVP_CIPHER_CTX_free(m_decrypt);
        throw std::invalid_argument("AES-128-CBC cipher could not be made");
    }
}

KovantaKeys::AesCrypt::~AesCrypt()
{
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

bool KovantaKeys::AesCrypt::encrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const noexcept
{
    return run(m_encrypt, m_encryptLock, in, out);
}

bool KovantaKeys::AesCrypt::decrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const noexcept
{
    return run(m_decrypt, m_decryptLock, in, out);
}

bool KovantaKeys::AesCrypt::run(evp_cipher_ctx_st *ctx, std::mutex &lock, std::span<const std::uint8_t> in,
                                std::span<std::uint8_t> out) const noexcept
{
    if (in.empty() || in.size() % BlockLength != 0 || out.size() != in.size() || in.size() > INT_MAX)
        return false;
    const std::lock_guard guard(lock);
    // Re-arming with the IV restarts the chaining: every frame is enciphered on its own.
    int written = 0;
    int tail = 0;
    return EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, m_iv.data(), -1) == 1
           && EVP_CipherUpdate(ctx, out.data(), &written, in.data(), static_cast<int>(in.size())) == 1
           && EVP_CipherFinal_ex(ctx, out.data() + written, &tail) == 1
           && static_cast<std::size_t>(written + tail) == in.size();
}

KovantaKeys::KovantaKeys(const Material &material) : m_fixedChallenge(material.fixedChallenge)
{
    for (int s = 0; s < SlotCount; ++s) {
        const auto &key = material.keys[static_cast<std::size_t>(s)];
        if (isKeyed(s) != key.has_value())
            throw std::invalid_argument(
                QStringLiteral("key slot L%1 %2").arg(s).arg(key ? "must hold no key" : "lacks its key").toStdString());
        if (key)
            m_slots[static_cast<std::size_t>(s)] = std::make_unique<AesCrypt>(*key, material.iv);
    }
}

QString KovantaKeys::keyName(int slot)
{
    return QStringLiteral("kovanta.keys.L%1").arg(slot);
}

std::shared_ptr<const KovantaKeys> KovantaKeys::fromSecrets(const utility::Secrets &secrets)
{
    try {
        Material material;
        for (const int s : KeyedSlots)
            material.keys[static_cast<std::size_t>(s)] = requireHex<KeyLength>(secrets, keyName(s));
        material.iv = requireHex<BlockLength>(secrets, IV);
        material.fixedChallenge = requireHex<ChallengeLength>(secrets, FIXED_CHALLENGE);
        return std::make_shared<const KovantaKeys>(material);
    } catch (const std::exception &e) {
        utility::OutputConsole::error(
            QStringLiteral("Kovanta keys not loaded, authenticated frames are neither sent nor accepted: ")
            + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

std::shared_ptr<const KovantaKeys> KovantaKeys::find()
{
    Installed &slot = installed();
    if (auto keys = slot.keys.load())
        return keys;
    if (!slot.readSecrets.exchange(true)) {
        if (auto keys = fromSecrets(utility::Secrets::instance()))
            install(std::move(keys));
    }
    return slot.keys.load();
}

std::shared_ptr<const KovantaKeys> KovantaKeys::getInstance()
{
    auto keys = find();
    if (!keys)
        throw KeysUnavailableError("Keys Not Initialized");
    return keys;
}

bool KovantaKeys::install(std::shared_ptr<const KovantaKeys> keys)
{
    std::shared_ptr<const KovantaKeys> expected;
    return installed().keys.compare_exchange_strong(expected, std::move(keys));
}

void KovantaKeys::resetForTesting()
{
    installed().keys.store(nullptr);
    installed().readSecrets.store(false);
}

const KovantaKeys::AesCrypt *KovantaKeys::slot(int slot) const noexcept
{
    if (slot < 0 || slot >= SlotCount)
        return nullptr;
    return m_slots[static_cast<std::size_t>(slot)].get();
}

bool KovantaKeys::encrypt(int s, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const noexcept
{
    const AesCrypt *crypt = slot(s);
    return crypt && crypt->encrypt(in, out);
}

bool KovantaKeys::decrypt(int s, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const noexcept
{
    const AesCrypt *crypt = slot(s);
    return crypt && crypt->decrypt(in, out);
}

} // namespace gantrel::kovanta
