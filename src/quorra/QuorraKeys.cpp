#include "quorra/QuorraKeys.h"

#include "quorra/QuorraError.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStringList>

#include <openssl/evp.h>

#include <atomic>
#include <mutex>

namespace gantrel::quorra {

namespace {

std::atomic<std::shared_ptr<const QuorraKeys>> &installed()
{
    static std::atomic<std::shared_ptr<const QuorraKeys>> slot;
    return slot;
}

// Whether a request that needed the keys has been refused on the console as an error already.
std::atomic<bool> &refusalReported()
{
    static std::atomic<bool> reported{false};
    return reported;
}

std::optional<QByteArray> base64(const QString &text)
{
    const auto result = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// The key's four 32-bit words, each little-endian, in order.
std::array<std::uint8_t, 16> keyBytes(const std::array<std::int64_t, 4> &words)
{
    std::array<std::uint8_t, 16> key{};
    for (std::size_t w = 0; w < 4; ++w) {
        const auto v = static_cast<std::uint32_t>(words[w]);
        for (std::size_t b = 0; b < 4; ++b)
            key[4 * w + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return key;
}

} // namespace

QuorraKeys::QuorraKeys(const QString &keySetText, const QByteArray &password, const QByteArray &salt)
{
    openPreferenceNode();
    if (const auto failure = loaddKeys(keySetText, password, salt))
        reportLoadFailure(*failure);
}

std::shared_ptr<QuorraKeys> QuorraKeys::fromSecrets(const utility::Secrets &secrets)
{
    const auto unavailable = [](const QString &why) {
        reportLoadFailure(why);
        openPreferenceNode();
        return std::shared_ptr<QuorraKeys>(new QuorraKeys());
    };
    // A deployment without a key set is no failure: a notice now, an error once a request needs them.
    const auto notSetUp = [](const QString &why) {
        utility::OutputConsole::message(
            QStringLiteral("Quorra keys not loaded: %1; authenticated frames are disabled").arg(why));
        openPreferenceNode();
        return std::shared_ptr<QuorraKeys>(new QuorraKeys());
    };
    // A deployment without the keys is the usual case, found without an exception: unwinding at
    // start reads the unwind tables all over the program.
    try {
        const auto keySet = secrets.findSecret(KEY_SET);
        if (!keySet)
            return notSetUp(secrets.missingSecretText(KEY_SET));
        const auto piece = secrets.findSecret(PASSWORD_PIECE);
        if (!piece)
            return notSetUp(secrets.missingSecretText(PASSWORD_PIECE));
        const auto salt = secrets.findSecret(SALT);
        if (!salt)
            return notSetUp(secrets.missingSecretText(SALT));
        return std::make_shared<QuorraKeys>(*keySet, r(*piece), salt->toLatin1());
    } catch (const utility::SecretsError &e) {
        return unavailable(QString::fromUtf8(e.what()));
    }
}

std::shared_ptr<const QuorraKeys> QuorraKeys::getInstance()
{
    auto keys = installed().load();
    if (!keys)
        throw KeysUnavailableError("Keys Not Initialized");
    return keys;
}

std::shared_ptr<const QuorraKeys> QuorraKeys::findInstance()
{
    return installed().load();
}

bool QuorraKeys::install(std::shared_ptr<const QuorraKeys> keys)
{
    std::shared_ptr<const QuorraKeys> expected;
    return installed().compare_exchange_strong(expected, std::move(keys));
}

void QuorraKeys::resetForTesting()
{
    installed().store(nullptr);
    refusalReported().store(false);
}

void QuorraKeys::reportRefusedRequest(const QString &request, const QString &reason)
{
    const QString line = QStringLiteral("Quorra keys not loaded: %1 not sent (%2)").arg(request, reason);
    if (!refusalReported().exchange(true)) {
        utility::OutputConsole::error(
            line + QStringLiteral("; authenticated frames need the key set of the deployment file"));
    } else if (const auto console = utility::OutputConsole::instance()) {
        console->debugError(line);
    }
}

const utility::XTEA::ECBEngine *QuorraKeys::getSecureCANEngine(int level) const
{
    if (!m_loaded)
        return nullptr;
    const auto it = m_secureCANEngines.find(level);
    return it == m_secureCANEngines.end() ? nullptr : &it->second;
}

const utility::XTEA::ECBEngine *QuorraKeys::getImageEngine(int level) const
{
    if (!m_loaded)
        return nullptr;
    const auto it = m_imageEngines.find(level);
    return it == m_imageEngines.end() ? nullptr : &it->second;
}

QByteArray QuorraKeys::createSecretKey(const QByteArray &password, const QByteArray &salt)
{
    QByteArray key(32, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     static_cast<int>(salt.size()), Iterations, EVP_sha512(),
                                     static_cast<int>(key.size()), reinterpret_cast<unsigned char *>(key.data()));
    if (ok != 1)
        return {};
    return key;
}

std::optional<QByteArray> QuorraKeys::decrypt(const QString &layer, const QByteArray &key)
{
    const qsizetype colon = layer.indexOf(QLatin1Char(':'));
    if (colon < 0 || key.size() != 32)
        return std::nullopt;
    const auto iv = base64(layer.left(colon));
    const auto cipherText = base64(layer.mid(colon + 1));
    if (!iv || !cipherText || iv->size() != 16)
        return std::nullopt;

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    QByteArray plain(cipherText->size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv->constData());
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v) != 1
        || EVP_DecryptUpdate(ctx.get(), out, &n1, reinterpret_cast<const unsigned char *>(cipherText->constData()),
                             static_cast<int>(cipherText->size()))
               != 1
        || EVP_DecryptFinal_ex(ctx.get(), out + n1, &n2) != 1)
        return std::nullopt;
    plain.resize(n1 + n2);
    return plain;
}

std::optional<std::int64_t> QuorraKeys::parseKeyWord(const QString &text)
{
    // [sign] then "0x", "0X" or "#" and hex digits, "0" and octal digits, or decimal digits;
    // ASCII digits only, nothing before, between or after.
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+'))) {
        negative = text[at] == QLatin1Char('-');
        ++at;
    }
    unsigned base = 10;
    if (text.mid(at, 2) == QLatin1String("0x") || text.mid(at, 2) == QLatin1String("0X")) {
        base = 16;
        at += 2;
    } else if (text.mid(at, 1) == QLatin1String("#")) {
        base = 16;
        at += 1;
    } else if (text.mid(at, 1) == QLatin1String("0") && text.size() > at + 1) {
        base = 8;
        at += 1;
    }
    if (at >= text.size())
        return std::nullopt;
    // The magnitude may reach 2^63 for the most negative number.
    constexpr std::uint64_t limitPositive = static_cast<std::uint64_t>(INT64_MAX);
    const std::uint64_t limit = negative ? limitPositive + 1 : limitPositive;
    std::uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        if (digit >= base || magnitude > (limit - digit) / base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
    }
    if (negative)
        return magnitude == limitPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::optional<QuorraKeys::EngineMap> QuorraKeys::parseKeys(const QJsonObject &object)
{
    EngineMap engines;
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok = false;
        const int level = it.key().toInt(&ok, 10);
        if (!ok || !it.value().isArray())
            return std::nullopt;
        const QJsonArray words = it.value().toArray();
        if (words.size() < 4)
            return std::nullopt;
        std::array<std::int64_t, 4> key{};
        for (qsizetype i = 0; i < 4; ++i) {
            if (!words.at(i).isString())
                return std::nullopt;
            const auto word = parseKeyWord(words.at(i).toString());
            if (!word)
                return std::nullopt;
            key[static_cast<std::size_t>(i)] = *word;
        }
        engines.insert_or_assign(level, utility::XTEA::ECBEngine(keyBytes(key), Rounds));
    }
    return engines;
}

QByteArray QuorraKeys::r(const QString &storedPiece)
{
    const auto decoded = base64(storedPiece + QStringLiteral("=="));
    return decoded ? *decoded : QByteArray();
}

std::optional<QString> QuorraKeys::loaddKeys(const QString &text, const QByteArray &password, const QByteArray &salt)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("no key set is configured");
    if (password.isEmpty() || salt.isEmpty())
        return QStringLiteral("the key-set password or salt is missing");
    const QByteArray key = createSecretKey(password, salt);
    if (key.isEmpty())
        return QStringLiteral("the key derivation failed");

    const auto outer = decrypt(text, key);
    if (!outer)
        return QStringLiteral("the key set cannot be deciphered (format, password or salt)");
    const QJsonDocument outerDoc = QJsonDocument::fromJson(*outer);
    if (!outerDoc.isObject())
        return QStringLiteral("the key set is not a JSON object");
    const QJsonObject o = outerDoc.object();
    const QJsonValue date = o.value(QStringLiteral("date"));
    std::int64_t keyDate = 0;
    if (date.isString()) {
        bool ok = false;
        keyDate = date.toString().toLongLong(&ok, 10);
        if (!ok)
            return QStringLiteral("the key set's date is not a number");
    } else if (date.isDouble()) {
        keyDate = date.toInteger();
    } else {
        return QStringLiteral("the key set has no date");
    }
    const QJsonValue version = o.value(QStringLiteral("version"));
    const QJsonValue keys = o.value(QStringLiteral("keys"));
    if (!version.isString() || !keys.isString())
        return QStringLiteral("the key set lacks its version or keys");
    if (version.toString() != QLatin1String("3.0"))
        return QStringLiteral("the key set's version is not 3.0");

    const auto inner = decrypt(keys.toString(), key);
    if (!inner)
        return QStringLiteral("the key set's keys cannot be deciphered");
    const QJsonDocument innerDoc = QJsonDocument::fromJson(*inner);
    if (!innerDoc.isObject())
        return QStringLiteral("the key set's keys are not a JSON object");
    const QJsonValue secureCAN = innerDoc.object().value(QStringLiteral("secureCAN"));
    const QJsonValue image = innerDoc.object().value(QStringLiteral("image"));
    if (!secureCAN.isObject() || !image.isObject())
        return QStringLiteral("the key set lacks its secureCAN or image keys");
    auto secure = parseKeys(secureCAN.toObject());
    auto images = parseKeys(image.toObject());
    if (!secure || !images)
        return QStringLiteral("the key set holds a malformed key");

    m_keyDate = keyDate;
    m_keyVersion = version.toString();
    m_secureCANEngines = std::move(*secure);
    m_imageEngines = std::move(*images);
    m_loaded = true;
    return std::nullopt;
}

void QuorraKeys::reportLoadFailure(const QString &reason)
{
    const QString line = QStringLiteral("Quorra keys not loaded: %1; authenticated frames are disabled").arg(reason);
    utility::OutputConsole::error(line);
}

void QuorraKeys::openPreferenceNode()
{
    // The store's per-user preference node; opened on first use, nothing is kept in it.
    static std::once_flag once;
    std::call_once(once, [] {
        QSettings node(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VELKO"), QStringLiteral("Gantrel"));
    });
}

} // namespace gantrel::quorra
