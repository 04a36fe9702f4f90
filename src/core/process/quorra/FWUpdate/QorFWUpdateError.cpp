#include "core/process/quorra/FWUpdate/QorFWUpdateError.h"

namespace gantrel::core::process::FWUpdate {

namespace {

using E = QorFWUpdateError::E;
using L = ProcessError::ErrorLevel;

constexpr std::array<QorFWUpdateError::Row, QorFWUpdateError::Count> kRows{{
    {E::EXIT_BY_USER, "EXIT_BY_USER", 0, L::SEVERE, "Exit by user"},
    {E::UNKNOWN, "UNKNOWN", 1, L::SEVERE, "Unknown error occurred"},
    {E::BATTERY_NEEDED_FOR_BL, "BATTERY_NEEDED_FOR_BL", 8, L::SEVERE, "A battery is needed to flash the bootloader"},
    {E::BATTERY_NEEDS_CHARGING, "BATTERY_NEEDS_CHARGING", 9, L::SEVERE,
     "The battery needs to be charged 15% or more to flash the bootloader"},
    {E::UPDATE_SERVER_DOWN, "UPDATE_SERVER_DOWN", 11, L::SEVERE, "Update server is down"},
    {E::BAD_INTERNET_CONNECTION, "BAD_INTERNET_CONNECTION", 12, L::SEVERE,
     "Internet connection is not stable. Check your internet connection and try again"},
    {E::ONLINE_BUNDLE_OUTDATED, "ONLINE_BUNDLE_OUTDATED", 13, L::SEVERE,
     "The bundle could not be found , please recheck again"},
    {E::INVALID_BUNDLE, "INVALID_BUNDLE", 14, L::SEVERE,
     "The bundle is not compatible with this gantrel version. Please update"},
    {E::DISPLAY_NOT_DETECTED, "DISPLAY_NOT_DETECTED", 21, L::WARNING, "The display was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_DISPLAY_TYPE, "BUNDLE_HAS_NO_FW_FOR_DISPLAY_TYPE", 22, L::WARNING,
     "The bundle has no firmware for this display type"},
    {E::BUNDLE_HAS_CORRUPTED_ENTRIES, "BUNDLE_HAS_CORRUPTED_ENTRIES", 23, L::ERROR, "The bundle contents are corrupted"},
    {E::DISPLAY_BOOTLOADER_NOT_ACTIVATED, "DISPLAY_BOOTLOADER_NOT_ACTIVATED", 24, L::ERROR,
     "The display bootloader could not be activated"},
    {E::FLASHING_DISPLAY_BOOTLOADER_FAILED, "FLASHING_DISPLAY_BOOTLOADER_FAILED", 25, L::ERROR,
     "Flashing display bootloader failed"},
    {E::FLASHING_DISPLAY_APP_FAILED, "FLASHING_DISPLAY_APP_FAILED", 26, L::ERROR, "Flashing display firmware failed"},
    {E::DISPLAY_TYPE_NOT_DETERMINED, "DISPLAY_TYPE_NOT_DETERMINED", 27, L::WARNING,
     "The display type can not be determined"},
    {E::MOTOR_NOT_DETECTED, "MOTOR_NOT_DETECTED", 31, L::WARNING, "The motor was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_MOTOR_TYPE, "BUNDLE_HAS_NO_FW_FOR_MOTOR_TYPE", 32, L::WARNING,
     "The bundle has no firmware for this motor type"},
    {E::BUNDLE_CANNOT_UPDATE_CORRUPTED_MOTOR_BOOTLOADER, "BUNDLE_CANNOT_UPDATE_CORRUPTED_MOTOR_BOOTLOADER", 33,
     L::ERROR, "The bundle has no motor bootloader firmware and the bootloader is corrupted"},
    {E::MOTOR_BOOTLOADER_NOT_ACTIVATED, "MOTOR_BOOTLOADER_NOT_ACTIVATED", 34, L::ERROR,
     "The motor bootloader could not be activated"},
    {E::FLASHING_MOTOR_BL_UPDATER_FAILED, "FLASHING_MOTOR_BL_UPDATER_FAILED", 35, L::ERROR,
     "Flashing motor bootloader updater failed"},
    {E::MOTOR_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER, "MOTOR_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER", 36,
     L::ERROR, "Flashing motor bootloader needs bootloader updater already flashed"},
    {E::FLASHING_MOTOR_BOOTLOADER_FAILED, "FLASHING_MOTOR_BOOTLOADER_FAILED", 37, L::ERROR,
     "Flashing motor bootloader failed"},
    {E::FLASHING_MOTOR_APP_FAILED, "FLASHING_MOTOR_APP_FAILED", 38, L::ERROR, "Flashing motor firmware failed"},
    {E::PRE_DOWNGRADE_ACTIONS_FAILED, "PRE_DOWNGRADE_ACTIONS_FAILED", 39, L::WARNING,
     "Preparing the motor for downgrade failed"},
    {E::POST_DOWNGRADE_ACTIONS_FAILED, "POST_DOWNGRADE_ACTIONS_FAILED", 40, L::WARNING,
     "Performing after downgrade actions failed"},
    {E::TS_NOT_DETECTED, "TS_NOT_DETECTED", 41, L::WARNING, "The torque sensor was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_TS_TYPE, "BUNDLE_HAS_NO_FW_FOR_TS_TYPE", 42, L::WARNING,
     "The bundle has no firmware for this torque sensor type"},
    {E::BUNDLE_CANNOT_UPDATE_CORRUPTED_TS_BOOTLOADER, "BUNDLE_CANNOT_UPDATE_CORRUPTED_TS_BOOTLOADER", 43, L::ERROR,
     "The bundle has no torque sensor bootloader firmware and the bootloader is corrupted"},
    {E::TS_BOOTLOADER_NOT_ACTIVATED, "TS_BOOTLOADER_NOT_ACTIVATED", 44, L::ERROR,
     "The torque sensor bootloader could not be activated"},
    {E::FLASHING_TS_BL_UPDATER_FAILED, "FLASHING_TS_BL_UPDATER_FAILED", 45, L::ERROR,
     "Flashing torque sensor bootloader updater failed"},
    {E::TS_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER, "TS_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER", 46, L::ERROR,
     "Flashing torque sensor bootloader needs bootloader updater already flashed"},
    {E::FLASHING_TS_BOOTLOADER_FAILED, "FLASHING_TS_BOOTLOADER_FAILED", 47, L::ERROR,
     "Flashing torque sensor bootloader failed"},
    {E::FLASHING_TS_APP_FAILED, "FLASHING_TS_APP_FAILED", 48, L::ERROR, "Flashing torque sensor firmware failed"},
    {E::BATTERY_NOT_DETECTED, "BATTERY_NOT_DETECTED", 51, L::WARNING, "The battery was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_BATTERY_TYPE, "BUNDLE_HAS_NO_FW_FOR_BATTERY_TYPE", 52, L::WARNING,
     "The bundle has no firmware for this battery type"},
    {E::BUNDLE_CANNOT_UPDATE_CORRUPTED_BATTERY_BOOTLOADER, "BUNDLE_CANNOT_UPDATE_CORRUPTED_BATTERY_BOOTLOADER", 53,
     L::ERROR, "The bundle has no battery bootloader firmware and the bootloader is corrupted"},
    {E::BATTERY_BOOTLOADER_NOT_ACTIVATED, "BATTERY_BOOTLOADER_NOT_ACTIVATED", 54, L::ERROR,
     "The battery bootloader could not be activated"},
    {E::FLASHING_BATTERY_BL_UPDATER_FAILED, "FLASHING_BATTERY_BL_UPDATER_FAILED", 55, L::ERROR,
     "Flashing battery bootloader updater failed"},
    {E::BATTERY_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER, "BATTERY_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER", 56,
     L::ERROR, "Flashing battery bootloader needs bootloader updater already flashed"},
    {E::FLASHING_BATTERY_BOOTLOADER_FAILED, "FLASHING_BATTERY_BOOTLOADER_FAILED", 57, L::ERROR,
     "Flashing battery bootloader failed"},
    {E::FLASHING_BATTERY_APP_FAILED, "FLASHING_BATTERY_APP_FAILED", 58, L::ERROR, "Flashing battery firmware failed"},
    {E::RE_NOT_DETECTED, "RE_NOT_DETECTED", 61, L::WARNING, "The range extender was not detected"},
    {E::BUNDLE_HAS_NO_FW_FOR_RE_TYPE, "BUNDLE_HAS_NO_FW_FOR_RE_TYPE", 62, L::WARNING,
     "The bundle has no firmware for this range extender type"},
    {E::BUNDLE_CANNOT_UPDATE_CORRUPTED_RE_BOOTLOADER, "BUNDLE_CANNOT_UPDATE_CORRUPTED_RE_BOOTLOADER", 63, L::ERROR,
     "The bundle has no range extender bootloader firmware and the bootloader is corrupted"},
    {E::RE_BOOTLOADER_NOT_ACTIVATED, "RE_BOOTLOADER_NOT_ACTIVATED", 64, L::ERROR,
     "The range extender bootloader could not be activated"},
    {E::FLASHING_RE_BL_UPDATER_FAILED, "FLASHING_RE_BL_UPDATER_FAILED", 65, L::ERROR,
     "Flashing range extender bootloader updater failed"},
    {E::RE_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER, "RE_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER", 66, L::ERROR,
     "Flashing range extender bootloader needs bootloader updater already flashed"},
    {E::FLASHING_RE_BOOTLOADER_FAILED, "FLASHING_RE_BOOTLOADER_FAILED", 67, L::ERROR,
     "Flashing range extender bootloader failed"},
    {E::FLASHING_RE_APP_FAILED, "FLASHING_RE_APP_FAILED", 68, L::ERROR, "Flashing range extender firmware failed"},
}};

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

const std::array<QorFWUpdateError::Row, QorFWUpdateError::Count>& QorFWUpdateError::table()
{
    return kRows;
}

const QorFWUpdateError::Row& QorFWUpdateError::row(E e)
{
    return kRows[static_cast<std::size_t>(e)];
}

QorFWUpdateError::QorFWUpdateError(E e, const QStringList& details)
    : ProcessError(row(e).errorNumber, ProcessCode::QOR_FIRMWARE_UPDATE, -1, row(e).level, text(row(e).message), details)
    , m_row(e)
{
}

} // namespace gantrel::core::process::FWUpdate
