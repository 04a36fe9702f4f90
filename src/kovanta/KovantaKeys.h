#pragma once
// The key store of the Kovanta authenticated frames: one AES-128-CBC engine (no padding, the
// installation's fixed IV, chaining restarted for every frame) per key slot L0..L7 and L16, and
// the fixed challenge that stands for "no nonce known". All of it is installation material read
// from the deployment secrets; without it there is no store, and nothing authenticated is then
// built or accepted.
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

struct evp_cipher_ctx_st;

namespace gantrel::utility {
class Secrets;
}

namespace gantrel::kovanta {

class KovantaKeys
{
public:
    static constexpr int SlotCount = 17;
    static constexpr std::size_t KeyLength = 16;
    static constexpr std::size_t BlockLength = 16;
    static constexpr std::size_t ChallengeLength = 12;

    using Key = std::array<std::uint8_t, KeyLength>;
    using Iv = std::array<std::uint8_t, BlockLength>;
    using Nonce = std::array<std::uint8_t, ChallengeLength>;

    // The slots that hold a key; the others (L8..L15) stay empty.
    static constexpr std::array<int, 9> KeyedSlots{0, 1, 2, 3, 4, 5, 6, 7, 16};

    // Names of the deployment values, each hexadecimal text: a 16-byte key per keyed slot
    // ("kovanta.keys.L0" .. "kovanta.keys.L7", "kovanta.keys.L16"), the 16-byte IV and the
    // 12-byte fixed challenge.
    static QString keyName(int slot);
    static inline const QString IV = QStringLiteral("kovanta.keys.iv");
    static inline const QString FIXED_CHALLENGE = QStringLiteral("kovanta.keys.fixedChallenge");

    struct Material
    {
        std::array<std::optional<Key>, SlotCount> keys;
        Iv iv{};
        Nonce fixedChallenge{};
    };

    // One slot's cipher pair. A cipher context is not reentrant, so each direction has its own
    // lock; different slots run in parallel.
    class AesCrypt
    {
    public:
        AesCrypt(const Key &key, const Iv &iv);
        ~AesCrypt();
        AesCrypt(const AesCrypt &) = delete;
        AesCrypt &operator=(const AesCrypt &) = delete;

        // The whole input in one step into `out` (same length). False, and `out` untouched
        // beyond what was written, when the length is 0 or not a multiple of 16, the lengths
        // differ, or the cipher fails. Does not allocate.
        bool encrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const noexcept;
        bool decrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const noexcept;

    private:
        bool run(evp_cipher_ctx_st *ctx, std::mutex &lock, std::span<const std::uint8_t> in,
                 std::span<std::uint8_t> out) const noexcept;

        Iv m_iv;
        evp_cipher_ctx_st *m_encrypt = nullptr;
        evp_cipher_ctx_st *m_decrypt = nullptr;
        mutable std::mutex m_encryptLock;
        mutable std::mutex m_decryptLock;
    };

    // Makes the engines; std::invalid_argument when a keyed slot lacks its key, an unkeyed one
    // has one, or a cipher cannot be made.
    explicit KovantaKeys(const Material &material);

    // The store from the deployment secrets, or nullptr when a value is missing or malformed
    // (reported once on the console by name, never with a value).
    static std::shared_ptr<const KovantaKeys> fromSecrets(const utility::Secrets &secrets);

    // The process-wide store: the installed one, else made once from utility::Secrets::instance()
    // and installed. getInstance raises KeysUnavailableError "Keys Not Initialized" when there
    // is none; find gives nullptr.
    static std::shared_ptr<const KovantaKeys> getInstance();
    static std::shared_ptr<const KovantaKeys> find();
    // Installs a store when none is installed yet (returns whether it was installed).
    static bool install(std::shared_ptr<const KovantaKeys> keys);
    // Tests only: removes the installed store; the next find reads the secrets again.
    static void resetForTesting();

    // The slot's cipher over the whole input; false on any failure (slot outside 0..16, empty
    // slot, a length that is not a positive multiple of 16, a cipher error), with nothing to use
    // in `out`. Does not allocate.
    bool encrypt(int slot, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const noexcept;
    bool decrypt(int slot, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const noexcept;

    const Nonce &fixedChallenge() const noexcept { return m_fixedChallenge; }

private:
    const AesCrypt *slot(int slot) const noexcept;

    std::array<std::unique_ptr<AesCrypt>, SlotCount> m_slots;
    Nonce m_fixedChallenge{};
};

} // namespace gantrel::kovanta
