/*
 * Picks the battery firmware images out of an unpacked archive, steered by its JSON manifest. read
 * unpacks the bytes and hands the entries to firmwaresOf, which walks files, then applicable
 * modules, then module codes, and maps a battery type to the bytes of its file. A shape that does
 * not fit ends in refuse, so the caller gets a complete map or an exception, not a partial result.
 */
#include "core/process/brenna/BatteryFWUpdate/BatteryFirmwareArchive.h"

#include "utility/Zipper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace gantrel::core::process::BatteryFWUpdate {

namespace {

using MODULE = arvion::ArvionModule::MODULE;

// Marked noreturn because the callers go on without a return after it: what follows a failed check
// relies on the checked value.
[[noreturn]] void refuse(const char* why)
{
    throw BatteryFirmwareArchiveError(std::string("Battery firmware manifest refused: ") + why);
}

QJsonArray arrayAt(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key yields an undefined value, which is not an array either, so absent and wrongly
    // typed lists are refused alike, with the key as the reason.
    if (!value.isArray())
        refuse(key);
    return value.toArray();
}

int codeOf(const QJsonValue& value)
{
    if (!value.isObject())
        refuse("entry is not an object");
    const QJsonValue code = value.toObject().value(QStringLiteral("code"));
    if (!code.isDouble())
        refuse("code");
    const double number = code.toDouble();
    // Range first: converting a number outside int is undefined.
    if (!(number >= static_cast<double>(std::numeric_limits<int>::min())
          && number <= static_cast<double>(std::numeric_limits<int>::max())))
        refuse("code is out of range");
    // JSON numbers arrive as doubles: 5.0 passes and becomes 5, while 5.5 is refused instead of
    // being cut to 5.
    if (number != std::trunc(number))
        refuse("code is not a whole number");
    return static_cast<int>(number);
}

} // namespace

BatteryFirmwareArchive::Firmwares BatteryFirmwareArchive::firmwaresOf(const QHash<QString, QByteArray>& entries)
{
    const auto manifest = entries.constFind(MANIFEST_ENTRY);
    if (manifest == entries.constEnd())
        refuse("no manifest");
    // Comes before parsing, so the parser gets at most 65536 bytes.
    if (manifest->size() > MAX_MANIFEST_SIZE)
        refuse("too large");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*manifest, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse("not a JSON object");
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isString())
        refuse("version");
    // Only remembered here: a manifest of another version is still checked in full, and a
    // malformed one is refused, before the empty map is returned.
    const bool known = version.toString() == MANIFEST_VERSION;
    Firmwares firmwares;
    for (const QJsonValue& file : arrayAt(root, "files")) {
        if (!file.isObject())
            refuse("file is not an object");
        const QJsonObject fileObject = file.toObject();
        const QJsonValue name = fileObject.value(QStringLiteral("file_name"));
        if (!name.isString())
            refuse("file_name");
        const auto entry = entries.constFind(name.toString());
        if (entry == entries.constEnd())
            refuse("a listed file is missing");
        for (const QJsonValue& applicable : arrayAt(fileObject, "applicable_modules")) {
            // An entry with another code is skipped before its modules list is looked at. With
            // code 3 and module codes 5 and 6, one file serves both battery types.
            if (codeOf(applicable) != BATTERY_TYPE_CODE)
                continue;
            for (const QJsonValue& module : arrayAt(applicable.toObject(), "modules")) {
                const int code = codeOf(module);
                // Other manifest versions name no battery type this program knows.
                if (!known)
                    continue;
                if (code == VESSA_250_CODE)
                    firmwares[MODULE::VESSA_250] = *entry;
                else if (code == VESSA_250X_CODE)
                    firmwares[MODULE::VESSA_250X] = *entry;
            }
        }
    }
    return firmwares;
}

BatteryFirmwareArchive::Firmwares BatteryFirmwareArchive::read(const QByteArray& archive, const QString& password)
{
    return firmwaresOf(utility::Zipper::unPack(archive, password, false, ARCHIVE_LIMITS));
}

} // namespace gantrel::core::process::BatteryFWUpdate
