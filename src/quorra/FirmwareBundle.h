#pragma once
// One Quorra firmware bundle: for several module types the images (application, bootloader,
// bootloader updater) that belong together, each with its version. Built from a bundle file
// (AES-CBC enciphered ZIP archive holding the images and a JSON index with a SHA-1 per image),
// from a manifest (the index alone: versions without images), from ready module firmwares (the
// release history) or from one image. A bundle never changes after its constructor returns,
// so it may be read from any thread once handed over.
//
// The file, bytes and manifest constructors never raise for bad input: whatever goes wrong
// leaves a bundle without module firmwares (isValid false). The bundle key material comes from
// the deployment values SALT, PASSWORD and KEY_CONSTANT (utility::Secrets); when one is missing
// or unusable every bundle file loads as invalid, with one console error per load. Key, IV and
// password are never logged.
#include "quorra/FirmwareArticle.h"
#include "quorra/FirmwareType.h"
#include "quorra/ModuleType.h"
#include "utility/Zipper.h"

#include <QByteArray>
#include <QCborMap>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

namespace gantrel::utility {
class Secrets;
}

namespace gantrel::quorra {

// Caps on what one bundle file may take in memory: the enciphered file and its unpacked archive.
// A bundle holds its index and up to three images per module type (microcontroller images of at
// most a few MiB each, the display's DFU package among them); 64 MiB, the largest bundle the
// program downloads, leaves ample room for the file and for all it unpacks to, 16 MiB for any
// one image and 256 for the number of entries.
struct FirmwareBundleLimits
{
    std::uint64_t maxFileSize = 64ull * 1024 * 1024;
    utility::ZipperLimits archive{16ull * 1024 * 1024, 64ull * 1024 * 1024, 256};
};

class FirmwareBundle
{
public:
    // One image (or, in version-only bundles, one version) of one article.
    class FirmwareEntry
    {
    public:
        // An absent article raises InvalidArgumentError.
        FirmwareEntry(std::optional<FirmwareArticle> article, std::int64_t version, std::optional<QString> fileName,
                      std::optional<QString> sha1Hash, std::optional<QByteArray> image);

        FirmwareArticle getFirmwareArticle() const { return m_article; }
        std::int64_t getVersion() const { return m_version; }
        // The version in the text form of the article's module type.
        const QString &getVersionString() const { return m_versionString; }
        const std::optional<QString> &getFileName() const { return m_fileName; }
        const std::optional<QString> &getSha1Hash() const { return m_sha1Hash; }
        const std::optional<QByteArray> &getImage() const { return m_image; }

    private:
        FirmwareArticle m_article;
        std::int64_t m_version;
        QString m_versionString;
        std::optional<QString> m_fileName;
        std::optional<QString> m_sha1Hash;
        std::optional<QByteArray> m_image;
    };

    // The images of one module type.
    class ModuleFirmware
    {
    public:
        // Keeps the entries under APP, BOOTLOADER and BOOTLOADER_UPDATER; one under TEST is dropped.
        ModuleFirmware(ModuleType moduleType, const std::map<FirmwareType, FirmwareEntry> &entries);

        ModuleType getModuleType() const { return m_moduleType; }
        const std::optional<FirmwareEntry> &getAppEntry() const { return m_appEntry; }
        const std::optional<FirmwareEntry> &getBlEntry() const { return m_blEntry; }
        const std::optional<FirmwareEntry> &getBlUpdaterEntry() const { return m_blUpdaterEntry; }

    private:
        ModuleType m_moduleType;
        std::optional<FirmwareEntry> m_appEntry;
        std::optional<FirmwareEntry> m_blEntry;
        std::optional<FirmwareEntry> m_blUpdaterEntry;
    };

    using ModuleFirmwareMap = std::map<ModuleType, ModuleFirmware>;

    using Limits = FirmwareBundleLimits;

    // The bundle cipher's key (16, 24 or 32 bytes) and IV (16 bytes).
    struct BundleKey
    {
        QByteArray key;
        QByteArray iv;
    };

    // Names of the deployment values: the PBKDF2 salt (printable ASCII), the Base64 text of the
    // master-key password, and the enciphered key constant "Base64(IV):Base64(ciphertext)"
    // without its two final '=' characters.
    static inline const QString SALT = QStringLiteral("quorra.bundle.salt");
    static inline const QString PASSWORD = QStringLiteral("quorra.bundle.password");
    static inline const QString KEY_CONSTANT = QStringLiteral("quorra.bundle.keyConstant");

    static constexpr int KeyIterations = 40000;

    // A bundle file, or its content in memory, opened with the deployment key material.
    explicit FirmwareBundle(const std::filesystem::path &file, const Limits &limits = Limits());
    explicit FirmwareBundle(const QByteArray &bytes, const Limits &limits = Limits());
    // The content of a bundle file opened with a given key (nothing: the key is unavailable).
    FirmwareBundle(const QByteArray &bytes, const std::optional<BundleKey> &key, const Limits &limits = Limits());
    // A manifest read from a UTF-8 file, with the bundle file's path on the web service.
    FirmwareBundle(const std::filesystem::path &manifestFile, const QString &downloadPath);
    // A manifest parsed by the caller (may be absent); the legacy bundle names are replaced.
    FirmwareBundle(const std::optional<QJsonObject> &manifest, const QString &downloadPath);
    // One image; raises InvalidArgumentError when module type and firmware type have no article.
    FirmwareBundle(const QByteArray &image, ModuleType moduleType, FirmwareType firmwareType, std::int64_t version);
    // Ready module firmwares.
    FirmwareBundle(std::optional<QString> name, QDateTime date, bool onlyManifest, ModuleFirmwareMap moduleFirmwares);

    const ModuleFirmwareMap &getModuleFirmwares() const { return m_moduleFirmwares; }
    // The module firmware of that type, or nullptr.
    const ModuleFirmware *getModuleFirmware(ModuleType moduleType) const;
    // BOOTLOADER gives the bootloader entry, BOOTLOADER_UPDATER the updater entry, every other
    // type (APP, TEST) the application entry; nullptr when absent.
    const FirmwareEntry *getFirmware(std::optional<ModuleType> moduleType, FirmwareType firmwareType) const;

    bool isValid() const;
    bool isOnlyManifest() const { return m_onlyManifest; }
    bool isNotCompatible() const { return m_notCompatible; }
    bool isForbidden() const { return m_forbidden; }
    const std::optional<QString> &getFwDownloadPath() const { return m_fwDownloadPath; }
    const std::optional<QString> &getName() const { return m_name; }
    const QDateTime &getDate() const { return m_date; }

    // The built-in motor fix bundle (resource quorra/fix/Qor_009.bundle). FirmwareResourceError
    // when the resource is missing or cannot be read.
    static FirmwareBundle getFixMotorBundle();
    // The built-in flash-erase image of a motor type (resource quorra/delete_flash_fix/g4.bin or
    // f4.bin); InvalidArgumentError "Module type not supported" for other types,
    // FirmwareResourceError when the resource is missing or cannot be read.
    static QByteArray getFlashEraseFixFirmware(ModuleType moduleType);

    // The bundle key from the key material in the deployment values; nothing (with one console
    // error naming what is missing, never a value) when it cannot be made.
    static std::optional<BundleKey> loadBundleKey(const utility::Secrets &secrets);
    // True when the expected text is exactly the lower-case hex SHA-1 of the content.
    static bool verifySha1(const QByteArray &content, const std::optional<QString> &expected);

private:
    void loadBundleBytes(const QByteArray &bytes, const std::optional<BundleKey> &key, const Limits &limits);
    // Reads the index (throws on what stops the loading); archive is null for a manifest.
    void loadIndex(const QCborMap &index, const QHash<QString, QByteArray> *archive, bool legacyNames);
    void validateForbidden();

    static QByteArray decryptFileBytes(const QByteArray &bytes, const BundleKey &key);
    static QByteArray readResource(const QString &name);

    ModuleFirmwareMap m_moduleFirmwares;
    std::optional<QString> m_name;
    QDateTime m_date;
    std::optional<QString> m_fwDownloadPath;
    bool m_onlyManifest = false;
    bool m_notCompatible = false;
    bool m_forbidden = false;
};

} // namespace gantrel::quorra
