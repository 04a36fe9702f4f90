#pragma once
// Conversion between packed firmware version numbers and version texts; the scheme follows the
// module's role: motors and displays use the build scheme, every other role the three-part one.
#include "quorra/DeviceRole.h"
#include "quorra/DeviceStatus.h"
#include "quorra/ModuleType.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace gantrel::quorra {

class VersionUtil
{
public:
    VersionUtil() = delete;

    static bool usesBuildScheme(DeviceRole role) { return role == DeviceRole::MOTOR || role == DeviceRole::DISPLAY; }

    static std::uint64_t constructVersion(ModuleType type, const QString &text);
    static QString parseVersion(DeviceRole role, std::uint64_t packed);
    static QString parseVersion(ModuleType type, std::uint64_t packed)
    {
        return parseVersion(ModuleTypes::role(type), packed);
    }
    // The device status does not change the scheme.
    static QString parseVersion(ModuleType type, DeviceStatus, std::uint64_t packed)
    {
        return parseVersion(type, packed);
    }

    // The firmware type (bootloader, updater, test, application) does not change the result.
    template <typename FirmwareType>
    static std::uint64_t constructVersion(ModuleType type, FirmwareType, const QString &text)
    {
        return constructVersion(type, text);
    }
    template <typename FirmwareType>
    static QString parseVersion(ModuleType type, FirmwareType, std::uint64_t packed)
    {
        return parseVersion(type, packed);
    }
    // For a firmware article: the scheme of its module type (article.getModuleType()).
    template <typename Article>
    static QString parseVersion(const Article &article, std::optional<std::uint64_t> packed)
    {
        return parseVersion(article.getModuleType(), packed.value());
    }
};

} // namespace gantrel::quorra
