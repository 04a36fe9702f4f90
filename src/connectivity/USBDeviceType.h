#pragma once
// The table of USB devices the system knows, by vendor id and product id. The scanner
// classifies every enumerated USB and HID device with it; a device of no row is NA.
//
// USBDeviceType is a small value over the row enum, so rows read USBDeviceType::QUORRA_HMI,
// compare with ==, switch, and serve as hash keys.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace gantrel::connectivity {

namespace usb {
class UsbDevice;
}

class USBDeviceType
{
public:
    enum class USBDeviceVendor : std::uint8_t {
        NA,
        PEAK,
        KVASER,
        NORDIC,
        MICROCHIP,
        QIN_HENG,
        BLUEGIGA,
        ST_MICRO_ELECTRONICS,
        GD_MICRO_ELECTRONICS,
        SILICON_LABS,
        ARDUINO,
        FUJIAN_NEW_LAND,
    };

    enum Value : std::uint8_t {
        NA,
        QUORRA_HMI_BL,
        QUORRA_HMI,
        USBTIN_USB,
        REMOTE_EOL,
        BLED,
        QUORRA_EOL,
        TC66,
        PEAK_USB,
        PEAK_USB_FD,
        PEAK_USB_PRO_FD,
        BRENNA_TORVEL,
        BRENNA_TORVEL_BL,
        MIRA,
        PRECHECK2,
        HOLLOW_SHAFT_TESTER,
        RT240,
        KVASER_USB,
        KVASER_USB_LEAF_V3,
        KVASER_USB_PRO,
        KIC1_FD,
        KIC1_BOOTLOADER,
    };

    constexpr USBDeviceType() noexcept = default;
    constexpr USBDeviceType(Value value) noexcept : m_value(value) {}
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    USBDeviceVendor getVendor() const noexcept;
    std::uint16_t getVendorId() const noexcept;
    std::uint16_t getProductId() const noexcept;
    std::string_view name() const noexcept;

    // The first row (in table order) with this vendor id and product id; NA when none matches.
    static USBDeviceType of(int vendorId, int productId) noexcept;
    static USBDeviceType of(const usb::UsbDevice& device) noexcept;
    // Every row, NA included, in table order.
    static std::span<const USBDeviceType> values() noexcept;

    static std::uint16_t vendorIdOf(USBDeviceVendor vendor) noexcept;
    static std::string_view nameOf(USBDeviceVendor vendor) noexcept;
    // Every vendor row, NA included, in table order.
    static std::span<const USBDeviceVendor> vendors() noexcept;

private:
    Value m_value = NA;
};

} // namespace gantrel::connectivity

template <>
struct std::hash<gantrel::connectivity::USBDeviceType>
{
    std::size_t operator()(gantrel::connectivity::USBDeviceType type) const noexcept
    {
        return static_cast<std::size_t>(type.value());
    }
};
