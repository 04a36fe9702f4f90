#pragma once
// The kinds of CAN interface; the registry keys its table by them and CANif::toString starts
// with their names.
#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::connectivity {

enum class CANInterfaceType : std::uint8_t {
    NA,
    USBTIN,
    UART2CAN,
    SOCKET_CAN,
    VIRTUAL_SOCKET_CAN,
    PEAK,
    KVASER,
    KOVANTA_DONGLE,
    TCP_CAN,
    TCP_SIMULATOR,
};

// Every value, in declaration order.
inline constexpr std::array<CANInterfaceType, 10> kCANInterfaceTypes{
    CANInterfaceType::NA,
    CANInterfaceType::USBTIN,
    CANInterfaceType::UART2CAN,
    CANInterfaceType::SOCKET_CAN,
    CANInterfaceType::VIRTUAL_SOCKET_CAN,
    CANInterfaceType::PEAK,
    CANInterfaceType::KVASER,
    CANInterfaceType::KOVANTA_DONGLE,
    CANInterfaceType::TCP_CAN,
    CANInterfaceType::TCP_SIMULATOR,
};

// The value's name as written above ("USBTIN", "TCP_SIMULATOR", ...).
constexpr std::string_view toString(CANInterfaceType type) noexcept
{
    constexpr std::array<std::string_view, 10> names{
        "NA",   "USBTIN", "UART2CAN",       "SOCKET_CAN", "VIRTUAL_SOCKET_CAN",
        "PEAK", "KVASER", "KOVANTA_DONGLE", "TCP_CAN",    "TCP_SIMULATOR",
    };
    const auto index = static_cast<std::size_t>(type);
    return index < names.size() ? names[index] : std::string_view("NA");
}

} // namespace gantrel::connectivity
