#include "kovanta/FirmwareBundle.h"

#include <stdexcept>

namespace gantrel::kovanta {

QString FirmwareBundle::toString(FirmwareType type)
{
    return type == FirmwareType::BOOTLOADER ? QStringLiteral("Bootloader") : QStringLiteral("Application");
}

FirmwareBundle::ModuleFirmware::ModuleFirmware(DeviceType type, const std::map<FirmwareType, FirmwareEntry>& entries)
    : deviceType(type)
{
    if (const auto it = entries.find(FirmwareType::APPLICATION); it != entries.end())
        application = it->second;
    if (const auto it = entries.find(FirmwareType::BOOTLOADER); it != entries.end())
        bootloader = it->second;
}

FirmwareBundle::FirmwareBundle(const QByteArray& data, DeviceType deviceType, FirmwareType firmwareType,
                               FirmwareVersion version)
    : m_version(QStringLiteral("UNKNOWN")), m_date(QDateTime::currentDateTime())
{
    const std::map<FirmwareType, FirmwareEntry> entries{
        {firmwareType, FirmwareEntry{deviceType, firmwareType, version, data}}};
    m_modules.emplace(deviceType, ModuleFirmware(deviceType, entries));
}

std::optional<FirmwareBundle::ModuleFirmware> FirmwareBundle::getModuleFirmware(DeviceType deviceType) const
{
    const auto it = m_modules.find(deviceType);
    if (it == m_modules.end())
        return std::nullopt;
    return it->second;
}

std::uint64_t FirmwareBundle::flashAddress(DeviceType deviceType, FirmwareType firmwareType)
{
    if (firmwareType != FirmwareType::APPLICATION)
        throw std::invalid_argument("Not supported firmware type for this device");
    switch (deviceType) {
    case DeviceType::DRIVE_UNIT_B:
    case DeviceType::DRIVE_UNIT_TEST:
        return 0x416000;
    case DeviceType::TORQUE_SENSOR_B:
        return 0x6800;
    case DeviceType::TORQUE_SENSOR_C:
        return 0x15800;
    case DeviceType::BATTERY_B:
        return 0x8045000;
    default:
        return 0;
    }
}

} // namespace gantrel::kovanta
