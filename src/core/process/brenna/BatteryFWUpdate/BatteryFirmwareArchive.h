#pragma once
// The battery firmware archive: a password-protected ZIP holding the entry "manifest" (JSON)
// and one HEX file per battery type. The manifest is outside input: its size and shape are
// checked before anything of it is used.
#include "arvion/ArvionModule.h"
#include "utility/Zipper.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <map>
#include <stdexcept>

namespace gantrel::core::process::BatteryFWUpdate {

class BatteryFirmwareArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class BatteryFirmwareArchive
{
public:
    using Firmwares = std::map<arvion::ArvionModule::MODULE, QByteArray>;

    static inline const QString MANIFEST_ENTRY = QStringLiteral("manifest");
    static inline const QString MANIFEST_VERSION = QStringLiteral("1.0");
    static constexpr qsizetype MAX_MANIFEST_SIZE = 64 * 1024;
    // Largest archive file taken: a few HEX files of battery microcontroller images (a HEX text
    // is under 3 MiB even for 1 MiB of flash) and the manifest, compressed; 16 MiB is ample.
    static constexpr qint64 MAX_FILE_SIZE = 16 * 1024 * 1024;
    // What the archive may unpack to: no HEX text of a battery image comes near 16 MiB, and the
    // few of them with the manifest stay far below 64 MiB. A larger entry or total is refused by
    // its declared size before anything is inflated, and inflating stops at the caps whatever
    // the headers declare.
    static constexpr utility::ZipperLimits ARCHIVE_LIMITS{16ull * 1024 * 1024, 64ull * 1024 * 1024, 64};
    static constexpr int BATTERY_TYPE_CODE = 3;
    static constexpr int VESSA_250_CODE = 5;
    static constexpr int VESSA_250X_CODE = 6;

    BatteryFirmwareArchive() = delete;

    // The firmware of each battery type in the archive's entries (a later file replaces an
    // earlier one for the same type). A manifest of another version gives no firmware.
    // BatteryFirmwareArchiveError when the manifest is missing, too large or malformed.
    static Firmwares firmwaresOf(const QHash<QString, QByteArray>& entries);
    // The archive file's bytes opened with the password under ARCHIVE_LIMITS, then firmwaresOf.
    // Throws BatteryFirmwareArchiveError or utility::ZipperError.
    static Firmwares read(const QByteArray& archive, const QString& password);
};

} // namespace gantrel::core::process::BatteryFWUpdate
