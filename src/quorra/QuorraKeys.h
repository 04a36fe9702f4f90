#pragma once
// The key store of the authenticated frames: one XTEA engine per security level, loaded once
// from the enciphered key set (AES-256-CBC under a PBKDF2-HMAC-SHA512 key, two layers of JSON).
// The key set, its password piece and its salt are deployment secrets (utility::Secrets).
// A key set that does not load leaves the store unusable: authenticated frames are then
// neither built nor accepted (never enciphered under a made-up key).
#include "utility/XTEA.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace gantrel::utility {
class Secrets;
}

namespace gantrel::quorra {

class QuorraKeys
{
public:
    using EngineMap = std::map<int, utility::XTEA::ECBEngine>;

    static constexpr int Rounds = 64;
    static constexpr int Iterations = 40000;

    // Names of the deployment values.
    static inline const QString KEY_SET = QStringLiteral("quorra.keys.keySet");
    static inline const QString PASSWORD_PIECE = QStringLiteral("quorra.keys.passwordPiece");
    static inline const QString SALT = QStringLiteral("quorra.keys.salt");

    // Loads the key set with the password and salt bytes; a failure is reported once on the
    // console and leaves the store unloaded.
    QuorraKeys(const QString &keySetText, const QByteArray &password, const QByteArray &salt);

    // Builds the store from the deployment secrets (key set, password piece, salt); a missing
    // secret gives an unloaded store and a console notice, a key set that does not load (or a
    // refused deployment file) a console error.
    static std::shared_ptr<QuorraKeys> fromSecrets(const utility::Secrets &secrets);

    // The installed store; KeysUnavailableError "Keys Not Initialized" when none is installed.
    static std::shared_ptr<const QuorraKeys> getInstance();
    // The installed store, or null when none is installed.
    static std::shared_ptr<const QuorraKeys> findInstance();
    // Installs the store once; later calls are ignored (returns whether it was installed).
    static bool install(std::shared_ptr<const QuorraKeys> keys);
    // Tests only: removes the installed store (and forgets a refusal reported).
    static void resetForTesting();
    // A request that needs the keys was not sent for want of them: an error line the first time
    // in the process, a debug line after that (a polling page would repeat it for ever).
    static void reportRefusedRequest(const QString &request, const QString &reason);

    bool isLoaded() const { return m_loaded; }
    // The engine of a level number, or nullptr when the store is unloaded or lacks the level.
    const utility::XTEA::ECBEngine *getSecureCANEngine(int level) const;
    const utility::XTEA::ECBEngine *getImageEngine(int level) const;
    std::int64_t keyDate() const { return m_keyDate; }
    const QString &keyVersion() const { return m_keyVersion; }

    // Steps of the load, public for tests.
    // The AES-256 key: PBKDF2-HMAC-SHA512 over password and salt, 40000 iterations.
    static QByteArray createSecretKey(const QByteArray &password, const QByteArray &salt);
    // One layer "IV:ciphertext" (Base64 each) deciphered to text; nothing on any failure.
    static std::optional<QByteArray> decrypt(const QString &layer, const QByteArray &key);
    // One key-set object ("1".."8" -> four key-word texts) to engines; nothing when malformed.
    static std::optional<EngineMap> parseKeys(const QJsonObject &object);
    // A key word: decimal, 0x/0X/# hex or leading-0 octal, optionally signed, 64-bit.
    static std::optional<std::int64_t> parseKeyWord(const QString &text);
    // The password from its stored Base64 piece that lacks the two final '=' characters.
    static QByteArray r(const QString &storedPiece);

private:
    QuorraKeys() = default; // unloaded

    // Fills the maps or returns the reason it could not (no key material in the text).
    std::optional<QString> loaddKeys(const QString &text, const QByteArray &password, const QByteArray &salt);
    static void reportLoadFailure(const QString &reason);
    static void openPreferenceNode();

    EngineMap m_secureCANEngines;
    EngineMap m_imageEngines;
    std::int64_t m_keyDate = 0;
    QString m_keyVersion;
    bool m_loaded = false;
};

} // namespace gantrel::quorra
