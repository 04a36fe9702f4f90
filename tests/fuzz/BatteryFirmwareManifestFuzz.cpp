// Any bytes as the manifest of a battery firmware archive, beside two firmware entries: the
// reader either refuses them with its own error or files only the listed entries' bytes under
// the two battery types.
// fuzz-links: gantrel_core_process_brenna
#include "core/process/brenna/BatteryFWUpdate/BatteryFirmwareArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using gantrel::core::process::BatteryFWUpdate::BatteryFirmwareArchive;
    using gantrel::core::process::BatteryFWUpdate::BatteryFirmwareArchiveError;
    const QHash<QString, QByteArray> entries{
        {BatteryFirmwareArchive::MANIFEST_ENTRY,
         QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))},
        {QStringLiteral("a.hex"), QByteArray("A")},
        {QStringLiteral("b.hex"), QByteArray("B")},
    };
    try {
        const auto firmwares = BatteryFirmwareArchive::firmwaresOf(entries);
        if (firmwares.size() > 2)
            std::abort();
        for (const auto& [type, bytes] : firmwares) {
            if (bytes != "A" && bytes != "B")
                std::abort();
            if (type != gantrel::arvion::ArvionModule::MODULE::VESSA_250
                && type != gantrel::arvion::ArvionModule::MODULE::VESSA_250X)
                std::abort();
        }
    } catch (const BatteryFirmwareArchiveError&) {
    }
    return 0;
}
