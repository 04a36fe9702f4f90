#include "quorra/motor/SystemPowerSource.h"

#include "quorra/ModuleType.h"
#include "quorra/VersionUtil.h"

namespace gantrel::quorra::motor {

std::int64_t SystemPowerSources::threshold()
{
    static const auto t =
        static_cast<std::int64_t>(VersionUtil::constructVersion(ModuleType::MOTOR_G4, QStringLiteral("2.2")));
    return t;
}

SystemPowerSource SystemPowerSources::of(std::int64_t code, std::int64_t firmwareVersion)
{
    const std::int64_t batteryCode = firmwareVersion > threshold() ? 1 : 0;
    if (code == batteryCode)
        return SystemPowerSource::BATTERY;
    if (code == batteryCode + 1)
        return SystemPowerSource::RANGE_EXTENDER;
    return SystemPowerSource::NONE;
}

QString toString(SystemPowerSource value)
{
    const std::string_view n = SystemPowerSources::Names[static_cast<std::size_t>(value)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::motor
