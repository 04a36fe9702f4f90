#include "core/process/quorra/motorflashfix/LocalFlashReport.h"

#include "core/helpers/PreferenceFile.h"
#include "core/process/ProcessCode.h"
#include "core/process/ProcessReportUpload.h"
#include "utility/CheckedFileWriter.h"
#include "utility/NativeUtils.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"
#include "utility/TextForms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace gantrel::core::process::motorflashfix {

using utility::OutputConsole;

namespace {

struct Store
{
    std::recursive_mutex lock; // the four table operations, one at a time
    std::map<QString, LocalFlashReport> table;
    std::set<QString> rewrite; // keys whose record was replaced: their backup is written again

    std::mutex setupMutex; // locations, uploader and key
    QString settingsFile;
    QString backupFolder;
    LocalFlashReport::Uploader uploader;
    std::optional<QByteArray> key;
};

Store& store()
{
    static Store s;
    return s;
}

void reportFailure(const QString& text)
{
    OutputConsole::toStandardError(QStringLiteral("LocalFlashReport: ") + text);
}

QString settingsFile()
{
    Store& s = store();
    std::lock_guard lock(s.setupMutex);
    if (!s.settingsFile.isEmpty())
        return s.settingsFile;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/velko/preferences.ini");
}

std::optional<QString> backupFolder()
{
    Store& s = store();
    {
        std::lock_guard lock(s.setupMutex);
        if (!s.backupFolder.isEmpty())
            return s.backupFolder;
    }
    const auto& cache = utility::NativeUtils::cacheFolder();
    if (!cache)
        return std::nullopt;
    return *cache + QStringLiteral("/fh");
}

LocalFlashReport::Uploader uploader()
{
    Store& s = store();
    std::lock_guard lock(s.setupMutex);
    return ProcessReportUpload::uploaderOr(s.uploader);
}

// The preference file behind the store, shared with every other user of that file.
std::shared_ptr<helpers::PreferenceFile> preferenceFile()
{
    return helpers::PreferenceFile::at(settingsFile());
}

QString entryKey(const QString& node, const QString& entry)
{
    return node + u'/' + entry;
}

std::optional<QByteArray> strictBase64(const QString& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.isEmpty())
        return std::nullopt;
    return *decoded;
}

QString identifierText(const QString& id)
{
    return id.isNull() ? QStringLiteral("null") : id;
}

} // namespace

// --- record --------------------------------------------------------------------------------

QString LocalFlashReport::key() const
{
    return identifierText(driveUnitIdentifier) + u'_' + QString::number(timestamp);
}

QString LocalFlashReport::statusLine() const
{
    return (uploaded ? QStringLiteral("true") : QStringLiteral("false")) + u'_'
           + QString::number(quorra::motor::code(flashState)) + u'_' + identifierText(driveUnitIdentifier) + u'_'
           + QString::number(timestamp);
}

std::optional<LocalFlashReport> LocalFlashReport::parseStatusLine(const QString& line)
{
    const QStringList parts = line.split(u'_');
    if (parts.size() != 4)
        return std::nullopt;
    bool stateOk = false;
    bool tsOk = false;
    const qlonglong state = parts[1].toLongLong(&stateOk);
    const qlonglong ts = parts[3].toLongLong(&tsOk);
    if (!stateOk || !tsOk)
        return std::nullopt;
    LocalFlashReport r;
    r.uploaded = parts[0].compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    r.flashState = (state < 0 || state > 10) ? quorra::motor::FlashState::NA
                                             : quorra::motor::FlashStates::Table.byCode(state);
    r.driveUnitIdentifier = parts[2];
    r.timestamp = ts;
    return r;
}

// --- sealing -------------------------------------------------------------------------------

std::optional<QByteArray> LocalFlashReport::createSecretKey(const QString& password, const QByteArray& salt)
{
    const QByteArray pw = password.toUtf8();
    QByteArray key(KEY_BYTES, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), static_cast<int>(pw.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          KEY_ITERATIONS, EVP_sha512(), KEY_BYTES, reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        return std::nullopt;
    return key;
}

std::optional<QByteArray> LocalFlashReport::getKey()
{
    Store& s = store();
    {
        std::lock_guard lock(s.setupMutex);
        if (s.key)
            return s.key;
    }
    // A deployment without the flash-fix values is the usual case, found without an exception:
    // unwinding at start reads the unwind tables all over the program.
    try {
        const auto& secrets = utility::Secrets::instance();
        const auto missing = [&secrets](const QString& name) {
            reportFailure(QStringLiteral("key derivation failed: ") + secrets.missingSecretText(name));
            return std::nullopt;
        };
        const auto stored = secrets.findSecret(PASSWORD_SECRET);
        if (!stored)
            return missing(PASSWORD_SECRET);
        const QString password = QString::fromUtf8(QByteArray::fromBase64(stored->toLatin1() + "=="));
        const auto found = secrets.findSecret(SALT_SECRET);
        if (!found)
            return missing(SALT_SECRET);
        const QString& salt = *found;
        if (salt.size() != SALT_LENGTH) {
            reportFailure(QStringLiteral("key derivation failed: the salt setting must have 32 characters"));
            return std::nullopt;
        }
        auto key = createSecretKey(password, salt.toLatin1());
        if (!key) {
            reportFailure(QStringLiteral("key derivation failed"));
            return std::nullopt;
        }
        std::lock_guard lock(s.setupMutex);
        s.key = key;
        return key;
    } catch (const std::exception& e) {
        reportFailure(QStringLiteral("key derivation failed: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

std::optional<QString> LocalFlashReport::encrypt(const QString& text, const QByteArray& key)
{
    if (key.size() != KEY_BYTES)
        return std::nullopt;
    unsigned char iv[16];
    if (RAND_bytes(iv, sizeof iv) != 1)
        return std::nullopt;
    const QByteArray plain = text.toUtf8();
    QByteArray out(plain.size() + 16, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    int tail = 0;
    if (!ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                              reinterpret_cast<const unsigned char*>(key.constData()), iv)
               != 1
        || EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                             reinterpret_cast<const unsigned char*>(plain.constData()), static_cast<int>(plain.size()))
               != 1
        || EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail) != 1)
        return std::nullopt;
    out.resize(n + tail);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(iv), sizeof iv).toBase64()) + u':'
           + QString::fromLatin1(out.toBase64());
}

std::optional<QString> LocalFlashReport::decrypt(const QString& sealed, const QByteArray& key)
{
    if (key.size() != KEY_BYTES)
        return std::nullopt;
    const QStringList parts = sealed.split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    const auto iv = strictBase64(parts[0]);
    const auto cipher = strictBase64(parts[1]);
    if (!iv || iv->size() != 16 || !cipher || cipher->isEmpty() || cipher->size() % 16 != 0)
        return std::nullopt;
    QByteArray out(cipher->size() + 16, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    int tail = 0;
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                              reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<const unsigned char*>(iv->constData()))
               != 1
        || EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                             reinterpret_cast<const unsigned char*>(cipher->constData()), static_cast<int>(cipher->size()))
               != 1
        || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail) != 1)
        return std::nullopt;
    out.resize(n + tail);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(out);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// --- the store -----------------------------------------------------------------------------

void LocalFlashReport::readLocalLogs()
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    s.table.clear();
    const auto key = getKey();
    const auto folder = backupFolder();
    const auto file = preferenceFile();
    if (!file->readable()) {
        reportFailure(QStringLiteral("the record list cannot be read"));
        return;
    }
    for (const QString& entry : file->childKeys(STATUS_NODE)) {
        const QString value = file->value(entryKey(STATUS_NODE, entry)).toString();
        if (value.trimmed().isEmpty())
            continue;
        const auto line = key ? decrypt(value, *key) : std::nullopt;
        if (!line) {
            // A damaged entry (or one sealed with another key) costs only itself.
            reportFailure(QStringLiteral("skipping a record that does not open: ") + entry);
            continue;
        }
        if (line->split(u'_').size() != 4)
            continue;
        auto record = parseStatusLine(*line);
        if (!record) {
            reportFailure(QStringLiteral("skipping a record that does not parse: ") + entry);
            continue;
        }
        if (!folder)
            continue;
        QFile file(*folder + u'/' + record->driveUnitIdentifier + u'_' + QString::number(record->timestamp)
                   + QStringLiteral(".backup"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto report = decrypt(QString::fromLatin1(file.readAll()), *key);
        if (!report) {
            reportFailure(QStringLiteral("skipping a record whose backup does not open: ") + entry);
            continue;
        }
        record->reportText = *report;
        s.table[entry] = std::move(*record);
    }
}

bool LocalFlashReport::persistLogs()
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    const bool saved = [&] {
        const auto key = getKey();
        if (!key) {
            reportFailure(QStringLiteral("records cannot be written without a key"));
            return false;
        }
        const auto folder = backupFolder();
        if (!folder) {
            reportFailure(QStringLiteral("no working folder for the record backups"));
            return false;
        }
        if (!QDir().mkpath(*folder)) {
            reportFailure(QStringLiteral("the backup folder cannot be made: ") + *folder);
            return false;
        }
        const auto file = preferenceFile();
        bool complete = true;
        for (const auto& [entry, record] : s.table) {
            const auto sealedLine = encrypt(record.statusLine(), *key);
            if (!sealedLine) {
                reportFailure(QStringLiteral("sealing a record failed"));
                return false;
            }
            const QString path = *folder + u'/' + entry + QStringLiteral(".backup");
            if (!QFileInfo::exists(path) || s.rewrite.count(entry)) {
                const auto sealedReport = encrypt(record.reportText, *key);
                if (!sealedReport) {
                    reportFailure(QStringLiteral("sealing a report failed"));
                    return false;
                }
                QString error;
                if (utility::CheckedFileWriter::write(path, sealedReport->toLatin1(), &error)) {
                    s.rewrite.erase(entry);
                } else {
                    reportFailure(QStringLiteral("writing a record backup failed: ") + error);
                    complete = false;
                }
            }
            // A record is listed only once its backup is on disk.
            if (QFileInfo::exists(path))
                file->setValue(entryKey(STATUS_NODE, entry), *sealedLine);
        }
        if (!file->sync()) {
            reportFailure(QStringLiteral("the record list cannot be written"));
            return false;
        }
        return complete;
    }();
    // The table is what the disk holds: a record that was not saved is dropped, and the motor it
    // belongs to is not marked as reported, so its next run reports it again.
    readLocalLogs();
    return saved;
}

bool LocalFlashReport::saveReport(const Report& report, bool uploaded)
{
    LocalFlashReport record;
    record.uploaded = uploaded;
    record.flashState = report.getFinalFlashState();
    record.driveUnitIdentifier = identifierText(report.getDriveUnitIdentifier());
    record.reportText = report.toJSONString();
    record.timestamp = report.getCreationTime() / 1000;
    const QString k = record.key();

    Store& s = store();
    std::lock_guard lock(s.lock);
    if (s.table.count(k))
        s.rewrite.insert(k);
    s.table[k] = std::move(record);
    return persistLogs();
}

bool LocalFlashReport::markUploaded(const QString& key)
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    const auto it = s.table.find(key);
    if (it == s.table.end())
        return false;
    it->second.uploaded = true;
    return persistLogs();
}

std::vector<LocalFlashReport> LocalFlashReport::getNonUploaded()
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    std::vector<LocalFlashReport> pending;
    for (const auto& [k, r] : s.table)
        if (!r.uploaded)
            pending.push_back(r);
    return pending;
}

void LocalFlashReport::load()
{
    readLocalLogs();
    const auto send = uploader();
    for (const LocalFlashReport& r : getNonUploaded()) {
        const QString name = QStringLiteral("process_")
                             + QString::number(ProcessCodes::code(ProcessCode::QOR_MOTOR_FLASH_FIX))
                             + QStringLiteral("/v2.0/") + quorra::motor::toString(r.flashState) + u'/'
                             + r.driveUnitIdentifier + u'-' + QString::number(r.timestamp) + QStringLiteral(".json");
        if (send(r.reportText, name))
            markUploaded(r.key());
    }
}

bool LocalFlashReport::saveMaxSpeed(const QString& identifier, double oemMaxSpeed, double maxSpeed)
{
    const auto key = getKey();
    if (!key)
        return false;
    const auto sealed =
        encrypt(utility::TextForms::doubleText(oemMaxSpeed) + u'_' + utility::TextForms::doubleText(maxSpeed), *key);
    if (!sealed) {
        reportFailure(QStringLiteral("sealing a speed pair failed"));
        return false;
    }
    const auto file = preferenceFile();
    file->setValue(entryKey(SPEED_NODE, identifierText(identifier)), *sealed);
    if (!file->sync()) {
        reportFailure(QStringLiteral("the speed pairs cannot be written"));
        return false;
    }
    return true;
}

std::optional<utility::Pair<double, double>> LocalFlashReport::getMaxSpeed(const QString& identifier)
{
    const QString value = preferenceFile()->value(entryKey(SPEED_NODE, identifierText(identifier))).toString();
    if (value.trimmed().isEmpty())
        return std::nullopt;
    const auto key = getKey();
    if (!key)
        return std::nullopt;
    const auto text = decrypt(value, *key);
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(u'_');
    if (parts.size() != 2)
        return std::nullopt;
    bool okOem = false;
    bool okUser = false;
    const double oem = parts[0].toDouble(&okOem);
    const double user = parts[1].toDouble(&okUser);
    if (!okOem || !okUser)
        return std::nullopt;
    OutputConsole::toStandardOutput(QStringLiteral("maxSpeedOEM: ") + utility::TextForms::doubleText(oem)
                                    + QStringLiteral("   maxSpeed: ") + utility::TextForms::doubleText(user));
    return utility::Pair<double, double>(oem, user);
}

// --- tests ---------------------------------------------------------------------------------

void LocalFlashReport::setUpForTesting(const Locations& locations, Uploader uploader)
{
    resetForTesting();
    Store& s = store();
    std::lock_guard lock(s.setupMutex);
    s.settingsFile = locations.settingsFile;
    s.backupFolder = locations.backupFolder;
    s.uploader = std::move(uploader);
}

void LocalFlashReport::resetForTesting()
{
    Store& s = store();
    {
        std::lock_guard lock(s.lock);
        s.table.clear();
        s.rewrite.clear();
    }
    std::lock_guard lock(s.setupMutex);
    s.key.reset();
    s.settingsFile.clear();
    s.backupFolder.clear();
    s.uploader = nullptr;
}

std::vector<QString> LocalFlashReport::tableKeys()
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    std::vector<QString> keys;
    for (const auto& [k, r] : s.table)
        keys.push_back(k);
    return keys;
}

} // namespace gantrel::core::process::motorflashfix
