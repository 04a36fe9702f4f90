#include "kovanta/FirmwareBundle.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using gantrel::kovanta::FirmwareBundle;
using gantrel::kovanta::FirmwareVersion;
using DeviceType = FirmwareBundle::DeviceType;
using FirmwareType = FirmwareBundle::FirmwareType;

TEST(FirmwareBundleTest, HoldsTheOneImageItWasBuiltFrom)
{
    const QByteArray image("\x01\x02\x00\x03", 4);
    const FirmwareBundle bundle(image, DeviceType::TORQUE_SENSOR_B, FirmwareType::BOOTLOADER,
                                FirmwareVersion(0x01020000));
    EXPECT_EQ(bundle.getVersion(), QStringLiteral("UNKNOWN"));
    const auto module = bundle.getModuleFirmware(DeviceType::TORQUE_SENSOR_B);
    ASSERT_TRUE(module.has_value());
    EXPECT_FALSE(module->application.has_value());
    ASSERT_TRUE(module->bootloader.has_value());
    EXPECT_EQ(module->bootloader->data, image);
    EXPECT_EQ(module->bootloader->version.raw(), 0x01020000);
    EXPECT_FALSE(bundle.getModuleFirmware(DeviceType::DRIVE_UNIT_B).has_value());
    EXPECT_EQ(FirmwareBundle::toString(FirmwareType::BOOTLOADER), QStringLiteral("Bootloader"));
    EXPECT_EQ(FirmwareBundle::toString(FirmwareType::APPLICATION), QStringLiteral("Application"));
}

TEST(FirmwareBundleTest, ApplicationFlashAddresses)
{
    const struct
    {
        DeviceType type;
        std::uint64_t address;
    } cases[] = {
        {DeviceType::DRIVE_UNIT_B, 0x416000},  {DeviceType::DRIVE_UNIT_TEST, 0x416000},
        {DeviceType::TORQUE_SENSOR_B, 0x6800}, {DeviceType::TORQUE_SENSOR_C, 0x15800},
        {DeviceType::BATTERY_B, 0x8045000},    {DeviceType::VCU_B, 0},
        {DeviceType::CONNECTOR_BRACKET_A, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirmwareBundle::flashAddress(c.type, FirmwareType::APPLICATION), c.address);
}

TEST(FirmwareBundleTest, ABootloaderImageHasNoFixedAddress)
{
    try {
        (void)FirmwareBundle::flashAddress(DeviceType::BATTERY_B, FirmwareType::BOOTLOADER);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Not supported firmware type for this device");
    }
}

} // namespace
