#pragma once
// The state of the display's USB port, as its status frame reports it (byte 3).
// The text of a constant is its name. Never fails: a code no row carries gives NA.
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::quorra::display {

enum class USBStatus : std::uint8_t {
    NA,
    USB_Idle,
    USB_Charging,
    USB_Device,
    USB_DeviceConnected,
    USB_ChargingFaultTemp,
    USB_ChargingFaultVolt
};

class USBStatusTable
{
public:
    USBStatusTable() = delete;

    struct Row
    {
        USBStatus value;
        std::string_view name;
        std::int32_t id;
    };

    // The rows in declaration order; a constant's row is at its position.
    static constexpr std::array<Row, 7> Rows{{
        {USBStatus::NA, "NA", -1},
        {USBStatus::USB_Idle, "USB_Idle", 0},
        {USBStatus::USB_Charging, "USB_Charging", 1},
        {USBStatus::USB_Device, "USB_Device", 2},
        {USBStatus::USB_DeviceConnected, "USB_DeviceConnected", 3},
        {USBStatus::USB_ChargingFaultTemp, "USB_ChargingFaultTemp", 0x81},
        {USBStatus::USB_ChargingFaultVolt, "USB_ChargingFaultVolt", 0x82},
    }};

    static constexpr std::int32_t idOf(USBStatus value) { return Rows[static_cast<std::size_t>(value)].id; }
    // The row with that id; NA for any other code.
    static constexpr USBStatus valueOf(std::int32_t code)
    {
        for (std::size_t i = 1; i < Rows.size(); ++i)
            if (Rows[i].id == code)
                return Rows[i].value;
        return USBStatus::NA;
    }
};

inline QString toString(USBStatus value)
{
    const std::string_view n = USBStatusTable::Rows[static_cast<std::size_t>(value)].name;
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::display
