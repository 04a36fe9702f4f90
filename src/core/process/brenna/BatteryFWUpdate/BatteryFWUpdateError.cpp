#include "core/process/brenna/BatteryFWUpdate/BatteryFWUpdateError.h"

namespace gantrel::core::process::BatteryFWUpdate {

namespace {

using E = BatteryFWUpdateError::E;

constexpr std::array<BatteryFWUpdateError::Row, BatteryFWUpdateError::Count> kRows{{
    {E::ERROR_TRV_NOT_CONNECTED, "ERROR_TRV_NOT_CONNECTED", 1, "Error: Torvel is not connected", ""},
    {E::ERROR_TRV_FW_NOT_SUPPORTED, "ERROR_TRV_FW_NOT_SUPPORTED", 2, "Error: Torvel firmware is not supported",
     "The Torvel software version is too old, please update your torvel first and try again."},
    {E::TRV_CONNECTED_TO_BIKE, "TRV_CONNECTED_TO_BIKE", 3, "Error: Torvel is connected to the bike",
     "The Torvel is connected to your E-Bike.\nRemove the Torvel and place it on a flat surface with the Battery "
     "inserted. Then try again!"},
    {E::ERROR_READING_FIRMWARE_FILE, "ERROR_READING_FIRMWARE_FILE", 4, "Error reading Firmware file",
     "Firmware file is not compatible"},
    {E::BATTERY_TYPE_NOT_DETECTED, "BATTERY_TYPE_NOT_DETECTED", 5, "Error detecting battery or it's type",
     "The Battery type could not be detected.\nPlease try again!"},
    // Its own text: a cancel is never shown or logged as a detection error.
    {E::CANCELLED_BY_USER, "CANCELLED_BY_USER", 6, "Cancelled by user", "The update was interrupted.\nPlease try again!"},
    {E::ERROR_SENDING_FIRMWARE, "ERROR_SENDING_FIRMWARE", 7, "Error sending the Firmware",
     "Unfortunately, the Firmware could not be transferred.\nPlease try again!"},
    {E::ERROR_FLASHING_FIRMWARE, "ERROR_FLASHING_FIRMWARE", 8, "Error flashing the Firmware",
     "Unfortunately, the Firmware could not be installed.\nPlease try again!"},
    {E::OPERATION_TIMEOUT, "OPERATION_TIMEOUT", 9, "operation timed out",
     "Timeout in the update process.\nPlease try again!"},
    {E::INTERRUPTED, "INTERRUPTED", 10, "Operation Interrupted", "The update was interrupted.\nPlease try again!"},
    {E::TRV_COMMUNICATION_ERROR, "TRV_COMMUNICATION_ERROR", 11, "Error communicating with torvel", ""},
}};

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

const std::array<BatteryFWUpdateError::Row, BatteryFWUpdateError::Count>& BatteryFWUpdateError::table()
{
    return kRows;
}

const BatteryFWUpdateError::Row& BatteryFWUpdateError::row(E e)
{
    return kRows[static_cast<std::size_t>(e)];
}

BatteryFWUpdateError::BatteryFWUpdateError(E e)
    : ProcessError(row(e).errorNumber, ProcessCode::NA, -1, ErrorLevel::ERROR, text(row(e).message))
    , m_row(e)
    , m_texts(ProcessContext::coreTexts())
{
}

QString BatteryFWUpdateError::getLocalizedDescription() const
{
    const Row& r = row(m_row);
    if (m_texts) {
        if (auto localized = m_texts(QStringLiteral("battery_update.error_desc_") + QString::number(r.errorNumber)))
            return *localized;
    }
    return r.description.empty() ? toString() : text(r.description);
}

} // namespace gantrel::core::process::BatteryFWUpdate
