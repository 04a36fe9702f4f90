#include "quorra/HeartBeat.h"

#include "quorra/QuorraError.h"
#include "quorra/VersionUtil.h"
#include "utility/MyStruct.h"

#include <array>

namespace gantrel::quorra {

HeartBeat::HeartBeat(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        throw ShortDataError("heart-beat of " + std::to_string(payload.size()) + " bytes, 7 needed");
    std::array<std::int64_t, 4> v{};
    utility::MyStruct::unpack("<IBBB", payload.first(PayloadSize), v);
    m_fwVersion = static_cast<std::uint64_t>(v[0]);
    m_hwVersion = static_cast<int>(v[1]);
    m_moduleType = ModuleTypes::valueOf(static_cast<int>(v[2]));
    const std::uint8_t status = payload[6];
    m_deviceStatus = deviceStatusOfValue(status & 0x7F);
    m_fwVersionString = VersionUtil::parseVersion(m_moduleType, m_deviceStatus, m_fwVersion);
    m_bootloaderMode = (status & 0x80) != 0;
}

HeartBeat::HeartBeat(const QByteArray &payload)
    : HeartBeat(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(payload.constData()),
                                              static_cast<std::size_t>(payload.size())))
{
}

std::optional<HeartBeat> HeartBeat::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return HeartBeat(payload);
}

bool HeartBeat::equals(const HeartBeat &other) const
{
    if (this == &other)
        return true;
    return m_fwVersion == other.m_fwVersion && m_hwVersion == other.m_hwVersion && m_moduleType == other.m_moduleType
           && m_deviceStatus == other.m_deviceStatus && m_bootloaderMode == other.m_bootloaderMode;
}

QString HeartBeat::toString() const
{
    const QString version = m_fwVersionString.isNull() ? QStringLiteral("null") : m_fwVersionString;
    return QStringLiteral("HeartBeat{fwVersion=%1 fwVersionString='%2' hwVersion=%3 moduleType=%4 "
                          "deviceStatus=%5 bootloaderMode=%6}")
        .arg(m_fwVersion)
        .arg(version)
        .arg(m_hwVersion)
        .arg(ModuleTypes::toString(m_moduleType))
        .arg(quorra::toString(m_deviceStatus))
        .arg(m_bootloaderMode ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace gantrel::quorra
