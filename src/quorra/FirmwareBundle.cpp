#include "quorra/FirmwareBundle.h"

#include "utility/ExactJsonReader.h"
#include "quorra/FirmwareResourceError.h"
#include "quorra/QuorraError.h"
#include "quorra/QuorraKeys.h"
#include "quorra/QuorraModule.h"
#include "quorra/VersionUtil.h"
#include "utility/RegularFile.h"
#include "utility/Secrets.h"
#include "utility/TextForms.h"

#include <QCborArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace gantrel::quorra {

namespace {

// What stops a loading; caught by the loading constructors.
class LoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

const QString KeyVersion = QStringLiteral("version");
const QString KeyContent = QStringLiteral("content");
const QString KeyEntries = QStringLiteral("entries");
const QString KeyFileName = QStringLiteral("file_name");
const QString KeySha1 = QStringLiteral("sha1_hash");
const QString KeyFwType = QStringLiteral("fw-type");

bool absent(const QCborValue &v)
{
    return v.isUndefined() || v.isNull();
}

// The text form of a value as the index's readers use it.
QString textForm(const QCborValue &v, const char *what)
{
    if (absent(v))
        throw LoadError(std::string("missing ") + what);
    if (v.isString())
        return v.toString();
    if (v.isInteger())
        return QString::number(v.toInteger());
    if (v.isDouble())
        return utility::TextForms::doubleText(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromUtf8(QJsonDocument::fromVariant(v.toVariant()).toJson(QJsonDocument::Compact));
}

std::optional<QString> optionalText(const QCborValue &v, const char *what)
{
    if (absent(v))
        return std::nullopt;
    if (!v.isString())
        throw LoadError(std::string(what) + " is not a text");
    return v.toString();
}

QCborMap requireMap(const QCborValue &v, const char *what)
{
    if (!v.isMap())
        throw LoadError(std::string(what) + " is not an object");
    return v.toMap();
}

// A decimal 64-bit integer as Java's Long.parseLong reads it: optional sign, digits only.
std::int64_t parseLong(const QString &text, const char *what)
{
    bool digits = !text.isEmpty();
    for (qsizetype i = 0; i < text.size() && digits; ++i) {
        const QChar c = text[i];
        digits = c.isDigit() && c.unicode() < 0x80 ? true : (i == 0 && (c == u'+' || c == u'-') && text.size() > 1);
    }
    bool ok = false;
    const qlonglong v = digits ? text.toLongLong(&ok, 10) : 0;
    if (!ok)
        throw LoadError(std::string(what) + " is not a decimal integer");
    return v;
}

// The index bytes decoded as US-ASCII: every byte above 0x7F becomes the replacement character.
QString asciiText(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text[i] = b < 0x80 ? QChar(b) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QCborMap parseIndex(const QString &text)
{
    const auto doc = ::gantrel::utility::ExactJsonReader::parse(text);
    if (!doc)
        throw LoadError("the index is not JSON");
    return requireMap(*doc, "the index");
}

// The archive entry holding the index: its English lower-cased name contains ".json". Of several,
// the first by name, so the choice does not depend on hash order.
std::optional<QString> indexEntryName(const QHash<QString, QByteArray> &archive)
{
    const QLocale english(QLocale::English);
    std::optional<QString> found;
    for (auto it = archive.cbegin(); it != archive.cend(); ++it)
        if (english.toLower(it.key()).contains(u".json") && (!found || it.key() < *found))
            found = it.key();
    return found;
}

const EVP_CIPHER *aesCbc(qsizetype keyLength)
{
    switch (keyLength) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

void logKeyFailure(const QString &reason)
{
    QuorraModule::logError(QStringLiteral("Firmware bundle files cannot be opened: ") + reason);
}

const QHash<QString, QString> &legacyNames()
{
    static const QHash<QString, QString> names{{QStringLiteral("220704"), QStringLiteral("002")},
                                               {QStringLiteral("220929"), QStringLiteral("003")},
                                               {QStringLiteral("230202-final"), QStringLiteral("005")}};
    return names;
}

} // namespace

// --- FirmwareEntry and ModuleFirmware ---------------------------------------------------------

FirmwareBundle::FirmwareEntry::FirmwareEntry(std::optional<FirmwareArticle> article, std::int64_t version,
                                             std::optional<QString> fileName, std::optional<QString> sha1Hash,
                                             std::optional<QByteArray> image)
    : m_article(article ? *article : throw InvalidArgumentError("A firmware entry needs a firmware article"))
    , m_version(version)
    , m_versionString(VersionUtil::parseVersion(m_article.getModuleType(), m_article.getFirmwareType(),
                                                static_cast<std::uint64_t>(version)))
    , m_fileName(std::move(fileName))
    , m_sha1Hash(std::move(sha1Hash))
    , m_image(std::move(image))
{
}

FirmwareBundle::ModuleFirmware::ModuleFirmware(ModuleType moduleType, const std::map<FirmwareType, FirmwareEntry> &entries)
    : m_moduleType(moduleType)
{
    auto take = [&entries](FirmwareType type) -> std::optional<FirmwareEntry> {
        const auto it = entries.find(type);
        if (it == entries.end())
            return std::nullopt;
        return it->second;
    };
    m_appEntry = take(FirmwareType::APP);
    m_blEntry = take(FirmwareType::BOOTLOADER);
    m_blUpdaterEntry = take(FirmwareType::BOOTLOADER_UPDATER);
}

// --- constructors -----------------------------------------------------------------------------

FirmwareBundle::FirmwareBundle(const std::filesystem::path &file, const Limits &limits)
    : m_date(QDateTime::currentDateTime())
{
    const auto key = loadBundleKey(utility::Secrets::instance());
    if (!key)
        return;
    try {
        const qint64 cap = static_cast<qint64>(std::min<std::uint64_t>(limits.maxFileSize, INT64_MAX - 1));
        loadBundleBytes(utility::RegularFile::read(QString::fromStdString(file.string()), cap), key, limits);
    } catch (...) {
        m_moduleFirmwares.clear();
        m_forbidden = false;
    }
}

FirmwareBundle::FirmwareBundle(const QByteArray &bytes, const Limits &limits) : m_date(QDateTime::currentDateTime())
{
    const auto key = loadBundleKey(utility::Secrets::instance());
    if (key)
        loadBundleBytes(bytes, key, limits);
}

FirmwareBundle::FirmwareBundle(const QByteArray &bytes, const std::optional<BundleKey> &key, const Limits &limits)
    : m_date(QDateTime::currentDateTime())
{
    if (key)
        loadBundleBytes(bytes, key, limits);
}

FirmwareBundle::FirmwareBundle(const std::filesystem::path &manifestFile, const QString &downloadPath)
    : m_date(QDateTime::currentDateTime()), m_fwDownloadPath(downloadPath), m_onlyManifest(true)
{
    try {
        const QByteArray bytes = utility::RegularFile::read(QString::fromStdString(manifestFile.string()),
                                                            static_cast<qint64>(Limits().maxFileSize));
        loadIndex(parseIndex(QString::fromUtf8(bytes)), nullptr, false);
    } catch (...) {
        m_moduleFirmwares.clear();
        m_forbidden = false;
    }
}

FirmwareBundle::FirmwareBundle(const std::optional<QJsonObject> &manifest, const QString &downloadPath)
    : m_date(QDateTime::currentDateTime()), m_fwDownloadPath(downloadPath), m_onlyManifest(true)
{
    if (!manifest)
        return;
    try {
        loadIndex(QCborMap::fromJsonObject(*manifest), nullptr, true);
    } catch (...) {
        m_moduleFirmwares.clear();
        m_forbidden = false;
    }
}

FirmwareBundle::FirmwareBundle(const QByteArray &image, ModuleType moduleType, FirmwareType firmwareType,
                               std::int64_t version)
    : m_name(QStringLiteral("UNKNOWN")), m_date(QDateTime::currentDateTime())
{
    const auto article = FirmwareArticle::of(moduleType, firmwareType);
    if (!article)
        throw InvalidArgumentError("No firmware article for module type " + toString(moduleType).toStdString()
                                   + " and firmware type " + toString(firmwareType).toStdString());
    const FirmwareEntry entry(article, version, QString(), QString(), image);
    m_moduleFirmwares.emplace(moduleType, ModuleFirmware(moduleType, {{firmwareType, entry}}));
}

FirmwareBundle::FirmwareBundle(std::optional<QString> name, QDateTime date, bool onlyManifest,
                               ModuleFirmwareMap moduleFirmwares)
    : m_moduleFirmwares(std::move(moduleFirmwares))
    , m_name(std::move(name))
    , m_date(std::move(date))
    , m_onlyManifest(onlyManifest)
{
}

// --- loading ----------------------------------------------------------------------------------

void FirmwareBundle::loadBundleBytes(const QByteArray &bytes, const std::optional<BundleKey> &key, const Limits &limits)
{
    try {
        if (static_cast<std::uint64_t>(bytes.size()) > limits.maxFileSize)
            return;
        const QByteArray plain = decryptFileBytes(bytes, *key);
        const QHash<QString, QByteArray> archive = utility::Zipper::unPack(plain, QString(), false, limits.archive);
        const auto indexName = indexEntryName(archive);
        if (!indexName)
            return;
        loadIndex(parseIndex(asciiText(archive.value(*indexName))), &archive, false);
    } catch (...) {
        m_moduleFirmwares.clear();
        m_forbidden = false;
    }
}

void FirmwareBundle::loadIndex(const QCborMap &index, const QHash<QString, QByteArray> *archive, bool replaceLegacy)
{
    const QCborValue format = index.value(KeyVersion);
    double formatVersion = 0;
    if (format.isInteger() || format.isDouble()) {
        formatVersion = format.toDouble();
    } else if (format.isString()) {
        bool ok = false;
        formatVersion = format.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw LoadError("the format version is not a number");
    } else {
        throw LoadError("the format version is missing");
    }
    m_notCompatible = formatVersion < 1.0 || formatVersion > 7.0;

    const QCborMap content = requireMap(index.value(KeyContent), "content");
    QString name = textForm(content.value(KeyVersion), "the bundle name");
    if (replaceLegacy)
        name = legacyNames().value(name, name);
    m_name = name;
    const QCborValue entries = content.value(KeyEntries);
    if (!entries.isArray())
        throw LoadError("the entries are not a list");

    std::map<ModuleType, std::map<FirmwareType, FirmwareEntry>> working;
    for (const QCborValue &item : entries.toArray()) {
        const QCborMap entry = requireMap(item, "an entry");
        const std::optional<QString> hash = optionalText(entry.value(KeySha1), "sha1_hash");
        const std::optional<QString> fileName = optionalText(entry.value(KeyFileName), "file_name");
        std::optional<QByteArray> image;
        if (archive) {
            const auto it = fileName ? archive->constFind(*fileName) : archive->cend();
            if (it == archive->cend())
                throw LoadError("an entry names no file of the archive");
            if (!verifySha1(it.value(), hash))
                continue;
            image = it.value();
        }
        const std::int64_t number = parseLong(textForm(entry.value(KeyFwType), "fw-type"), "fw-type");
        const auto article = FirmwareArticle::of(static_cast<std::int32_t>(static_cast<std::uint32_t>(number)));
        if (!article)
            continue;
        const QCborValue version = entry.value(KeyVersion);
        if (!version.isInteger())
            throw LoadError("an entry's version is not an integer");
        FirmwareEntry made(article, version.toInteger(), fileName, hash, std::move(image));
        auto &byType = working[article->getModuleType()];
        byType.insert_or_assign(article->getFirmwareType(), std::move(made));
    }
    for (const auto &[type, byType] : working)
        m_moduleFirmwares.emplace(type, ModuleFirmware(type, byType));
    validateForbidden();
}

void FirmwareBundle::validateForbidden()
{
    bool forbidden = false;
    for (const ModuleType motor : {ModuleType::MOTOR_G4, ModuleType::MOTOR_F4}) {
        const ModuleFirmware *firmware = getModuleFirmware(motor);
        if (!firmware || !firmware->getAppEntry())
            continue;
        const auto low = static_cast<std::int64_t>(VersionUtil::constructVersion(motor, QStringLiteral("1.5")));
        const auto high = static_cast<std::int64_t>(VersionUtil::constructVersion(motor, QStringLiteral("1.8")));
        const std::int64_t version = firmware->getAppEntry()->getVersion();
        if (version > low && version <= high)
            forbidden = true;
    }
    m_forbidden = forbidden;
}

// --- key material and ciphers ------------------------------------------------------------------

std::optional<FirmwareBundle::BundleKey> FirmwareBundle::loadBundleKey(const utility::Secrets &secrets)
{
    QByteArray salt, password;
    QString constant;
    try {
        salt = secrets.secret(SALT).toLatin1();
        const auto decoded = QByteArray::fromBase64Encoding(secrets.secret(PASSWORD).trimmed().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || (*decoded).isEmpty()) {
            logKeyFailure(QStringLiteral("the deployment value ") + PASSWORD + QStringLiteral(" is not Base64 text"));
            return std::nullopt;
        }
        password = *decoded;
        constant = secrets.secret(KEY_CONSTANT).trimmed();
    } catch (const utility::SecretsError &e) {
        logKeyFailure(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    const QByteArray master = QuorraKeys::createSecretKey(password, salt);
    const auto plain = master.isEmpty() ? std::nullopt : QuorraKeys::decrypt(constant + QStringLiteral("=="), master);
    if (!plain) {
        logKeyFailure(QStringLiteral("the deployment value ") + KEY_CONSTANT
                      + QStringLiteral(" cannot be deciphered with the configured salt and password"));
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(*plain);
    const qsizetype split = text.indexOf(QStringLiteral(":::"));
    BundleKey key;
    if (split >= 0) {
        key.key = text.left(split).toUtf8();
        key.iv = text.mid(split + 3).toUtf8();
    }
    if (!aesCbc(key.key.size()) || key.iv.size() != 16) {
        logKeyFailure(QStringLiteral("the deployment value ") + KEY_CONSTANT
                      + QStringLiteral(" does not hold a bundle key and IV"));
        return std::nullopt;
    }
    return key;
}

QByteArray FirmwareBundle::decryptFileBytes(const QByteArray &bytes, const BundleKey &key)
{
    const EVP_CIPHER *cipher = aesCbc(key.key.size());
    if (!cipher || key.iv.size() != 16)
        throw LoadError("unusable bundle key");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char *>(key.key.constData()),
                              reinterpret_cast<const unsigned char *>(key.iv.constData()))
               != 1)
        throw LoadError("cannot set up the bundle cipher");
    QByteArray plain(bytes.size() + 16, '\0');
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    int n1 = 0;
    int n2 = 0;
    if (EVP_DecryptUpdate(ctx.get(), out, &n1, reinterpret_cast<const unsigned char *>(bytes.constData()),
                          static_cast<int>(bytes.size()))
            != 1
        || EVP_DecryptFinal_ex(ctx.get(), out + n1, &n2) != 1)
        throw LoadError("the bundle cannot be deciphered");
    plain.resize(n1 + n2);
    return plain;
}

bool FirmwareBundle::verifySha1(const QByteArray &content, const std::optional<QString> &expected)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(content.constData(), static_cast<std::size_t>(content.size()), digest, &length, EVP_sha1(), nullptr)
        != 1) {
        QuorraModule::debugError(QStringLiteral("Error while verifying SHA1 hash: SHA-1 digest failed"));
        return false;
    }
    if (!expected)
        return false;
    const QString hex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), static_cast<qsizetype>(length)).toHex());
    return *expected == hex;
}

// --- queries ----------------------------------------------------------------------------------

const FirmwareBundle::ModuleFirmware *FirmwareBundle::getModuleFirmware(ModuleType moduleType) const
{
    const auto it = m_moduleFirmwares.find(moduleType);
    return it == m_moduleFirmwares.end() ? nullptr : &it->second;
}

const FirmwareBundle::FirmwareEntry *FirmwareBundle::getFirmware(std::optional<ModuleType> moduleType,
                                                                 FirmwareType firmwareType) const
{
    if (!moduleType)
        return nullptr;
    const ModuleFirmware *firmware = getModuleFirmware(*moduleType);
    if (!firmware)
        return nullptr;
    const std::optional<FirmwareEntry> &entry = firmwareType == FirmwareType::BOOTLOADER ? firmware->getBlEntry()
                                                : firmwareType == FirmwareType::BOOTLOADER_UPDATER
                                                    ? firmware->getBlUpdaterEntry()
                                                    : firmware->getAppEntry();
    return entry ? &*entry : nullptr;
}

bool FirmwareBundle::isValid() const
{
    if (m_moduleFirmwares.empty())
        return false;
    for (const auto &[type, firmware] : m_moduleFirmwares) {
        if (ModuleTypes::role(type) == DeviceRole::DISPLAY)
            continue;
        const bool bl = firmware.getBlEntry().has_value();
        const bool updater = firmware.getBlUpdaterEntry().has_value();
        if (bl != updater)
            return false;
        if (bl && !firmware.getAppEntry())
            return false;
    }
    return true;
}

// --- built-in resources -----------------------------------------------------------------------

QByteArray FirmwareBundle::readResource(const QString &name)
{
    const QString path = QStringLiteral(":/") + name;
    if (!QFileInfo::exists(path))
        throw FirmwareResourceError("Missing resource " + name.toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FirmwareResourceError("Cannot read resource " + name.toStdString() + ": "
                                    + file.errorString().toStdString());
    return file.readAll();
}

FirmwareBundle FirmwareBundle::getFixMotorBundle()
{
    return FirmwareBundle(readResource(QStringLiteral("quorra/fix/Qor_009.bundle")));
}

QByteArray FirmwareBundle::getFlashEraseFixFirmware(ModuleType moduleType)
{
    QString part;
    if (moduleType == ModuleType::MOTOR_G4)
        part = QStringLiteral("g4");
    else if (moduleType == ModuleType::MOTOR_F4)
        part = QStringLiteral("f4");
    else
        throw InvalidArgumentError("Module type not supported");
    return readResource(QStringLiteral("quorra/delete_flash_fix/") + part + QStringLiteral(".bin"));
}

} // namespace gantrel::quorra
