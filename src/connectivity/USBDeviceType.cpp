#include "connectivity/USBDeviceType.h"

#include "connectivity/usb/UsbDevice.h"

#include <array>

namespace gantrel::connectivity {

namespace {

using Vendor = USBDeviceType::USBDeviceVendor;

struct VendorRow
{
    Vendor vendor;
    std::string_view name;
    std::uint16_t id;
};

constexpr std::array<VendorRow, 12> kVendorRows{{
    {Vendor::NA, "NA", 0x0000},
    {Vendor::PEAK, "PEAK", 0x0C72},
    {Vendor::KVASER, "KVASER", 0x0BFD},
    {Vendor::NORDIC, "NORDIC", 0x1915},
    {Vendor::MICROCHIP, "MICROCHIP", 0x04D8},
    {Vendor::QIN_HENG, "QIN_HENG", 0x1A86},
    {Vendor::BLUEGIGA, "BLUEGIGA", 0x2458},
    {Vendor::ST_MICRO_ELECTRONICS, "ST_MICRO_ELECTRONICS", 0x0483},
    {Vendor::GD_MICRO_ELECTRONICS, "GD_MICRO_ELECTRONICS", 0x28E9},
    {Vendor::SILICON_LABS, "SILICON_LABS", 0x10C4},
    {Vendor::ARDUINO, "ARDUINO", 0x2341},
    {Vendor::FUJIAN_NEW_LAND, "FUJIAN_NEW_LAND", 0x1EAB},
}};

struct DeviceRow
{
    USBDeviceType::Value value;
    std::string_view name;
    Vendor vendor;
    std::uint16_t productId;
};

// Table order is the search order of of().
constexpr std::array<DeviceRow, 22> kDeviceRows{{
    {USBDeviceType::NA, "NA", Vendor::NA, 0x0000},
    {USBDeviceType::QUORRA_HMI_BL, "QUORRA_HMI_BL", Vendor::NORDIC, 0x521F},
    {USBDeviceType::QUORRA_HMI, "QUORRA_HMI", Vendor::NORDIC, 0x1328},
    {USBDeviceType::USBTIN_USB, "USBTIN_USB", Vendor::MICROCHIP, 0x000A},
    {USBDeviceType::REMOTE_EOL, "REMOTE_EOL", Vendor::QIN_HENG, 0x7523},
    {USBDeviceType::BLED, "BLED", Vendor::BLUEGIGA, 0x0001},
    {USBDeviceType::QUORRA_EOL, "QUORRA_EOL", Vendor::ST_MICRO_ELECTRONICS, 0x5740},
    {USBDeviceType::TC66, "TC66", Vendor::GD_MICRO_ELECTRONICS, 0x018A},
    {USBDeviceType::PEAK_USB, "PEAK_USB", Vendor::PEAK, 0x000C},
    {USBDeviceType::PEAK_USB_FD, "PEAK_USB_FD", Vendor::PEAK, 0x0012},
    {USBDeviceType::PEAK_USB_PRO_FD, "PEAK_USB_PRO_FD", Vendor::PEAK, 0x0011},
    {USBDeviceType::BRENNA_TORVEL, "BRENNA_TORVEL", Vendor::SILICON_LABS, 0x1001},
    {USBDeviceType::BRENNA_TORVEL_BL, "BRENNA_TORVEL_BL", Vendor::SILICON_LABS, 0x1000},
    {USBDeviceType::MIRA, "MIRA", Vendor::SILICON_LABS, 0x1002},
    {USBDeviceType::PRECHECK2, "PRECHECK2", Vendor::ARDUINO, 0x0043},
    {USBDeviceType::HOLLOW_SHAFT_TESTER, "HOLLOW_SHAFT_TESTER", Vendor::ARDUINO, 0x005E},
    {USBDeviceType::RT240, "RT240", Vendor::FUJIAN_NEW_LAND, 0x1A06},
    {USBDeviceType::KVASER_USB, "KVASER_USB", Vendor::KVASER, 0x0106},
    {USBDeviceType::KVASER_USB_LEAF_V3, "KVASER_USB_LEAF_V3", Vendor::KVASER, 0x0117},
    {USBDeviceType::KVASER_USB_PRO, "KVASER_USB_PRO", Vendor::KVASER, 0x0114},
    {USBDeviceType::KIC1_FD, "KIC1_FD", Vendor::ST_MICRO_ELECTRONICS, 0x0666},
    {USBDeviceType::KIC1_BOOTLOADER, "KIC1_BOOTLOADER", Vendor::ST_MICRO_ELECTRONICS, 0xA1B2},
}};

constexpr std::array<USBDeviceType, kDeviceRows.size()> makeValues()
{
    std::array<USBDeviceType, kDeviceRows.size()> values{};
    for (std::size_t i = 0; i < kDeviceRows.size(); ++i)
        values[i] = kDeviceRows[i].value;
    return values;
}

constexpr std::array<Vendor, kVendorRows.size()> makeVendors()
{
    std::array<Vendor, kVendorRows.size()> vendors{};
    for (std::size_t i = 0; i < kVendorRows.size(); ++i)
        vendors[i] = kVendorRows[i].vendor;
    return vendors;
}

constexpr auto kValues = makeValues();
constexpr auto kVendors = makeVendors();

// The rows are in enum order, so the enum value indexes them.
static_assert([] {
    for (std::size_t i = 0; i < kDeviceRows.size(); ++i)
        if (static_cast<std::size_t>(kDeviceRows[i].value) != i)
            return false;
    for (std::size_t i = 0; i < kVendorRows.size(); ++i)
        if (static_cast<std::size_t>(kVendorRows[i].vendor) != i)
            return false;
    return true;
}());

const DeviceRow& row(USBDeviceType::Value value) noexcept
{
    const auto index = static_cast<std::size_t>(value);
    return index < kDeviceRows.size() ? kDeviceRows[index] : kDeviceRows[0];
}

const VendorRow& vendorRow(Vendor vendor) noexcept
{
    const auto index = static_cast<std::size_t>(vendor);
    return index < kVendorRows.size() ? kVendorRows[index] : kVendorRows[0];
}

} // namespace

USBDeviceType::USBDeviceVendor USBDeviceType::getVendor() const noexcept
{
    return row(m_value).vendor;
}

std::uint16_t USBDeviceType::getVendorId() const noexcept
{
    return vendorRow(getVendor()).id;
}

std::uint16_t USBDeviceType::getProductId() const noexcept
{
    return row(m_value).productId;
}

std::string_view USBDeviceType::name() const noexcept
{
    return row(m_value).name;
}

USBDeviceType USBDeviceType::of(int vendorId, int productId) noexcept
{
    for (const DeviceRow& r : kDeviceRows)
        if (vendorRow(r.vendor).id == vendorId && r.productId == productId)
            return r.value;
    return NA;
}

USBDeviceType USBDeviceType::of(const usb::UsbDevice& device) noexcept
{
    return of(device.getVendorId(), device.getProductId());
}

std::span<const USBDeviceType> USBDeviceType::values() noexcept
{
    return kValues;
}

std::uint16_t USBDeviceType::vendorIdOf(USBDeviceVendor vendor) noexcept
{
    return vendorRow(vendor).id;
}

std::string_view USBDeviceType::nameOf(USBDeviceVendor vendor) noexcept
{
    return vendorRow(vendor).name;
}

std::span<const USBDeviceType::USBDeviceVendor> USBDeviceType::vendors() noexcept
{
    return kVendors;
}

} // namespace gantrel::connectivity
