#include "core/process/kovanta/FWUpdate/KovantaFWUpdateError.h"

namespace gantrel::core::process::FWUpdate {

namespace {

using E = KovantaFWUpdateError::E;
using L = ProcessError::ErrorLevel;
using kovanta::DeviceRole;

constexpr std::array<KovantaFWUpdateError::Row, KovantaFWUpdateError::Count> kRows{{
    {E::EXIT_BY_USER, "EXIT_BY_USER", 0, L::SEVERE, "Exit by user"},
    {E::UNKNOWN, "UNKNOWN", 1, L::SEVERE, "Unknown error occurred"},
    {E::BUNDLE_HAS_CORRUPTED_ENTRIES, "BUNDLE_HAS_CORRUPTED_ENTRIES", 2, L::ERROR, "The bundle contents are corrupted"},
    {E::INVALID_BUNDLE, "INVALID_BUNDLE", 3, L::SEVERE,
     "The bundle is not compatible with this gantrel version. Please update"},
    {E::VCU_NOT_DETECTED, "VCU_NOT_DETECTED", 11, L::WARNING, "The vcu was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_VCU_TYPE, "BUNDLE_HAS_NO_FW_FOR_VCU_TYPE", 12, L::WARNING,
     "The bundle has no firmware for this vcu type"},
    {E::VCU_BOOTLOADER_NOT_ACTIVATED, "VCU_BOOTLOADER_NOT_ACTIVATED", 13, L::ERROR,
     "The vcu bootloader could not be activated"},
    {E::FLASHING_VCU_APP_FAILED, "FLASHING_VCU_APP_FAILED", 14, L::ERROR, "Flashing vcu firmware failed"},
    {E::DRIVE_UNIT_NOT_DETECTED, "DRIVE_UNIT_NOT_DETECTED", 21, L::WARNING, "The drive unit was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_DRIVE_UNIT_TYPE, "BUNDLE_HAS_NO_FW_FOR_DRIVE_UNIT_TYPE", 22, L::WARNING,
     "The bundle has no firmware for this drive unit type"},
    {E::DRIVE_UNIT_BOOTLOADER_NOT_ACTIVATED, "DRIVE_UNIT_BOOTLOADER_NOT_ACTIVATED", 23, L::ERROR,
     "The drive unit bootloader could not be activated"},
    {E::FLASHING_DRIVE_UNIT_APP_FAILED, "FLASHING_DRIVE_UNIT_APP_FAILED", 24, L::ERROR,
     "Flashing drive unit firmware failed"},
    {E::TS_NOT_DETECTED, "TS_NOT_DETECTED", 31, L::WARNING, "The torque sensor was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_TS_TYPE, "BUNDLE_HAS_NO_FW_FOR_TS_TYPE", 32, L::WARNING,
     "The bundle has no firmware for this torque sensor type"},
    {E::TS_BOOTLOADER_NOT_ACTIVATED, "TS_BOOTLOADER_NOT_ACTIVATED", 33, L::ERROR,
     "The torque sensor bootloader could not be activated"},
    {E::FLASHING_TS_APP_FAILED, "FLASHING_TS_APP_FAILED", 34, L::ERROR, "Flashing torque sensor firmware failed"},
    {E::BATTERY_NOT_DETECTED, "BATTERY_NOT_DETECTED", 41, L::WARNING, "The battery was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_BATTERY_TYPE, "BUNDLE_HAS_NO_FW_FOR_BATTERY_TYPE", 42, L::WARNING,
     "The bundle has no firmware for this battery type"},
    {E::BATTERY_BOOTLOADER_NOT_ACTIVATED, "BATTERY_BOOTLOADER_NOT_ACTIVATED", 43, L::ERROR,
     "The battery bootloader could not be activated"},
    {E::FLASHING_BATTERY_APP_FAILED, "FLASHING_BATTERY_APP_FAILED", 44, L::ERROR, "Flashing battery firmware failed"},
    {E::CONNECTOR_BRACKET_NOT_DETECTED, "CONNECTOR_BRACKET_NOT_DETECTED", 51, L::WARNING,
     "The connector bracket was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_CONNECTOR_BRACKET_TYPE, "BUNDLE_HAS_NO_FW_FOR_CONNECTOR_BRACKET_TYPE", 52, L::WARNING,
     "The bundle has no firmware for this connector bracket type"},
    {E::CONNECTOR_BRACKET_BOOTLOADER_NOT_ACTIVATED, "CONNECTOR_BRACKET_BOOTLOADER_NOT_ACTIVATED", 53, L::ERROR,
     "The connector bracket bootloader could not be activated"},
    {E::FLASHING_CONNECTOR_BRACKET_APP_FAILED, "FLASHING_CONNECTOR_BRACKET_APP_FAILED", 54, L::ERROR,
     "Flashing connector bracket firmware failed"},
    {E::INTEGRATION_CABLE_NOT_DETECTED, "INTEGRATION_CABLE_NOT_DETECTED", 61, L::WARNING,
     "The integration cable was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_INTEGRATION_CABLE_TYPE, "BUNDLE_HAS_NO_FW_FOR_INTEGRATION_CABLE_TYPE", 62, L::WARNING,
     "The bundle has no firmware for this integration cable type"},
    {E::INTEGRATION_CABLE_BOOTLOADER_NOT_ACTIVATED, "INTEGRATION_CABLE_BOOTLOADER_NOT_ACTIVATED", 63, L::ERROR,
     "The integration cable bootloader could not be activated"},
    {E::FLASHING_INTEGRATION_CABLE_APP_FAILED, "FLASHING_INTEGRATION_CABLE_APP_FAILED", 64, L::ERROR,
     "Flashing integration cable firmware failed"},
}};

// The first row of each flashable component's four; the kinds follow in ErrorType order.
constexpr E firstRowOf(DeviceRole role)
{
    switch (role) {
    case DeviceRole::VCU:
        return E::VCU_NOT_DETECTED;
    case DeviceRole::DRIVE_UNIT:
        return E::DRIVE_UNIT_NOT_DETECTED;
    case DeviceRole::TS:
        return E::TS_NOT_DETECTED;
    case DeviceRole::BATTERY:
        return E::BATTERY_NOT_DETECTED;
    case DeviceRole::CONNECTOR_BRACKET:
        return E::CONNECTOR_BRACKET_NOT_DETECTED;
    case DeviceRole::INTEGRATION_CABLE:
        return E::INTEGRATION_CABLE_NOT_DETECTED;
    default:
        return E::UNKNOWN;
    }
}

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

const std::array<KovantaFWUpdateError::Row, KovantaFWUpdateError::Count>& KovantaFWUpdateError::table()
{
    return kRows;
}

const KovantaFWUpdateError::Row& KovantaFWUpdateError::row(E e)
{
    return kRows[static_cast<std::size_t>(e)];
}

KovantaFWUpdateError::E KovantaFWUpdateError::getE(ErrorType errorType, kovanta::DeviceRole role)
{
    const E first = firstRowOf(role);
    if (first == E::UNKNOWN)
        return E::UNKNOWN;
    return static_cast<E>(static_cast<int>(first) + static_cast<int>(errorType));
}

KovantaFWUpdateError::KovantaFWUpdateError(E e)
    : ProcessError(row(e).errorNumber, ProcessCode::KOVANTA_FIRMWARE_UPDATE, -1, row(e).level, text(row(e).message))
    , m_row(e)
{
}

} // namespace gantrel::core::process::FWUpdate
