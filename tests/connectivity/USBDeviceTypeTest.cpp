#include "connectivity/USBDeviceType.h"

#include <gtest/gtest.h>

using gantrel::connectivity::USBDeviceType;
using Vendor = USBDeviceType::USBDeviceVendor;

namespace {

TEST(USBDeviceTypeTest, FindsRowsByVendorAndProductId)
{
    struct Case
    {
        int vid;
        int pid;
        USBDeviceType expected;
    };
    for (const Case& c :
         {Case{0x1915, 0x521F, USBDeviceType::QUORRA_HMI_BL}, Case{0x1915, 0x1328, USBDeviceType::QUORRA_HMI},
          Case{0x0483, 0x5740, USBDeviceType::QUORRA_EOL}, Case{0x0483, 0x0666, USBDeviceType::KIC1_FD},
          Case{0x0483, 0xA1B2, USBDeviceType::KIC1_BOOTLOADER}, Case{0x10C4, 0x1000, USBDeviceType::BRENNA_TORVEL_BL},
          Case{0x10C4, 0x1001, USBDeviceType::BRENNA_TORVEL}, Case{0x04D8, 0x000A, USBDeviceType::USBTIN_USB},
          Case{0x0BFD, 0x0117, USBDeviceType::KVASER_USB_LEAF_V3}, Case{0x1EAB, 0x1A06, USBDeviceType::RT240},
          Case{0x0C72, 0x0013, USBDeviceType::NA}, Case{0x1234, 0x5678, USBDeviceType::NA},
          Case{0x0000, 0x0000, USBDeviceType::NA}}) {
        EXPECT_EQ(USBDeviceType::of(c.vid, c.pid), c.expected) << std::hex << c.vid << ":" << c.pid;
    }
}

TEST(USBDeviceTypeTest, TableHasItsRowsInOrder)
{
    const auto values = USBDeviceType::values();
    ASSERT_EQ(values.size(), 22u);
    EXPECT_EQ(values.front(), USBDeviceType::NA);
    EXPECT_EQ(values[1].name(), "QUORRA_HMI_BL");
    EXPECT_EQ(values.back(), USBDeviceType::KIC1_BOOTLOADER);
    EXPECT_EQ(values.back().getVendor(), Vendor::ST_MICRO_ELECTRONICS);
    EXPECT_EQ(values.back().getProductId(), 0xA1B2);
    EXPECT_EQ(USBDeviceType(USBDeviceType::PEAK_USB_PRO_FD).getVendorId(), 0x0C72);
    EXPECT_EQ(USBDeviceType(USBDeviceType::PEAK_USB_PRO_FD).getProductId(), 0x0011);

    const auto vendors = USBDeviceType::vendors();
    ASSERT_EQ(vendors.size(), 12u);
    EXPECT_EQ(USBDeviceType::nameOf(vendors[5]), "QIN_HENG");
    EXPECT_EQ(USBDeviceType::vendorIdOf(Vendor::FUJIAN_NEW_LAND), 0x1EAB);
    EXPECT_EQ(USBDeviceType::vendorIdOf(Vendor::NA), 0x0000);
}

} // namespace
