// Module roles, the module-type table, device states, heart-beat decoding and version schemes.
#include "quorra/DeviceRole.h"
#include "quorra/DeviceStatus.h"
#include "quorra/HeartBeat.h"
#include "quorra/ModuleType.h"
#include "quorra/QuorraError.h"
#include "quorra/VersionUtil.h"
#include "utility/NativeUtils.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gantrel::quorra;

namespace {

std::vector<std::uint8_t> beat(std::uint32_t fw, std::uint8_t hw, std::uint8_t type, std::uint8_t status)
{
    return {static_cast<std::uint8_t>(fw),
            static_cast<std::uint8_t>(fw >> 8),
            static_cast<std::uint8_t>(fw >> 16),
            static_cast<std::uint8_t>(fw >> 24),
            hw,
            type,
            status};
}

TEST(ModuleTypeTest, TableMatchesTheModuleTypes)
{
    ASSERT_EQ(ModuleTypes::table().size(), 16u);
    struct Row
    {
        ModuleType type;
        int code;
        DeviceRole role;
        const char *name;
    };
    const Row rows[] = {
        {ModuleType::NA, -1, DeviceRole::NA, "NA"},
        {ModuleType::MOTOR_G4, 0, DeviceRole::MOTOR, "Motor G4"},
        {ModuleType::VESSA_RE_240_P, 2, DeviceRole::RANGE_EXTENDER, "VR240P"},
        {ModuleType::GLIMRA_HUB, 4, DeviceRole::DISPLAY, "Glimra Hub"},
        {ModuleType::MOTOR_F4, 11, DeviceRole::MOTOR, "Motor F4"},
        {ModuleType::TORQUE_SENSOR_1, 12, DeviceRole::TS, "TORQUE_SENSOR_1"},
        {ModuleType::TORQUE_SENSOR_2, 13, DeviceRole::TS, "TORQUE_SENSOR_2"},
        {ModuleType::VESSA480_P, 14, DeviceRole::BATTERY, "Vessa480P"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ModuleTypes::valueOf(r.code), r.type);
        EXPECT_EQ(ModuleTypes::role(r.type), r.role);
        EXPECT_EQ(ModuleTypes::toString(r.type), QString::fromLatin1(r.name));
    }
    EXPECT_EQ(ModuleTypes::valueOf(255), ModuleType::NA);
    EXPECT_EQ(ModuleTypes::valueOf(15), ModuleType::NA);
}

TEST(ModuleTypeTest, FlashAddresses)
{
    EXPECT_EQ(ModuleTypes::getAppFlashAddress(ModuleType::VESSA430_S), 0x08005000u);
    EXPECT_EQ(ModuleTypes::getBlFlashAddress(ModuleType::MOTOR_G4), 0x0800D000u);
    EXPECT_EQ(ModuleTypes::getAppFlashAddress(ModuleType::MOTOR_F4), 0x08020000u);
    EXPECT_EQ(ModuleTypes::getBlFlashAddress(ModuleType::MOTOR_F4), 0x08040000u);
    EXPECT_EQ(ModuleTypes::getAppFlashAddress(ModuleType::VESSA480_P), 0x00010C00u);
    int withBootloader = 0;
    for (const auto &row : ModuleTypes::table())
        withBootloader += row.blFlashAddress.has_value();
    EXPECT_EQ(withBootloader, 2);
    try {
        ModuleTypes::getBlFlashAddress(ModuleType::VESSA430_S);
        FAIL() << "no bootloader address expected";
    } catch (const InvalidArgumentError &e) {
        EXPECT_STREQ(e.what(), "Not supported firmware type for this device");
    }
    EXPECT_THROW(ModuleTypes::getAppFlashAddress(ModuleType::TORQUE_SENSOR_1), InvalidArgumentError);
}

TEST(DeviceRoleTest, DisplayNames)
{
    EXPECT_EQ(DeviceRoleTable.size(), 12u);
    EXPECT_EQ(toString(DeviceRole::TS), QStringLiteral("Torque Sensor"));
    EXPECT_EQ(toString(DeviceRole::IOT), QStringLiteral("Iot Device"));
    EXPECT_EQ(toString(DeviceRole::CAN_EXPANDER), QStringLiteral("Can Expander"));
    // The position of a role is the last hex digit of its CAN ids.
    EXPECT_EQ(static_cast<int>(DeviceRole::GEAR_SENSOR), 0xA);
}

TEST(HeartBeatTest, StatusByte)
{
    struct Case
    {
        std::uint8_t status;
        DeviceStatus expected;
        bool bootloader;
    };
    const Case cases[] = {
        {0x83, DeviceStatus::IN_BOOTLOADER_MODE, true},
        {0x07, DeviceStatus::NA, false},
        {0x80, DeviceStatus::NORMAL, true},
        {0x06, DeviceStatus::FCT_TEST_MODE, false},
        {0x7F, DeviceStatus::NA, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const HeartBeat hb(beat(0x01020000, 3, 0, c.status));
        EXPECT_EQ(hb.deviceStatus(), c.expected);
        EXPECT_EQ(hb.bootloaderMode(), c.bootloader);
    }
}

TEST(HeartBeatTest, FieldsAndTypes)
{
    const HeartBeat motor(beat(0x02058001, 7, 0, 0));
    EXPECT_EQ(motor.fwVersion(), 0x02058001u);
    EXPECT_EQ(motor.hwVersion(), 7);
    EXPECT_EQ(motor.moduleType(), ModuleType::MOTOR_G4);
    EXPECT_EQ(motor.fwVersionString(), QStringLiteral("2.5-1"));
    // The same number in a battery's heart-beat uses the three-part scheme.
    const HeartBeat battery(beat(0x02058001, 7, 1, 0));
    EXPECT_EQ(battery.fwVersionString(), QStringLiteral("2.5.32769"));
    EXPECT_EQ(HeartBeat(beat(1, 0, 255, 0)).moduleType(), ModuleType::NA);
    EXPECT_EQ(HeartBeat(beat(1, 0, 12, 0)).moduleType(), ModuleType::TORQUE_SENSOR_1);
}

TEST(HeartBeatTest, LengthIsCheckedBeforeReading)
{
    auto payload = beat(0x01020304, 1, 6, 0);
    EXPECT_THROW(HeartBeat(std::span(payload).first(6)), ShortDataError);
    EXPECT_FALSE(HeartBeat::decode(std::span(payload).first(6)).has_value());
    EXPECT_FALSE(HeartBeat::decode({}).has_value());
    auto longer = payload;
    longer.push_back(0xEE);
    EXPECT_TRUE(HeartBeat(longer).equals(HeartBeat(payload)));
}

TEST(HeartBeatTest, EqualityAndText)
{
    const HeartBeat a(beat(0x01020000, 1, 6, 0));
    const HeartBeat b(beat(0x01020000, 1, 6, 0));
    const HeartBeat c(beat(0x01020000, 2, 6, 0));
    EXPECT_TRUE(a.equals(a));
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(c));
    EXPECT_EQ(a.toString(), QStringLiteral("HeartBeat{fwVersion=16908288 fwVersionString='1.2.0' hwVersion=1 "
                                           "moduleType=Torque Sensor deviceStatus=NORMAL bootloaderMode=false}"));
}

TEST(VersionUtilTest, SchemeFollowsTheRole)
{
    EXPECT_EQ(VersionUtil::constructVersion(ModuleType::MOTOR_G4, QStringLiteral("2.5-1")), 0x02058001u);
    EXPECT_EQ(VersionUtil::constructVersion(ModuleType::GLIMRA_HUB, QStringLiteral("2.2")), 0x02028000u);
    EXPECT_EQ(VersionUtil::constructVersion(ModuleType::VESSA480_C, QStringLiteral("1.2.3")), 0x01020003u);
    EXPECT_EQ(VersionUtil::constructVersion(ModuleType::VESSA480_C, QStringLiteral("2.5-1")), 0u);
    enum class FirmwareKind { APP };
    EXPECT_EQ(VersionUtil::constructVersion(ModuleType::MOTOR_G4, FirmwareKind::APP, QStringLiteral("2.5-1")),
              0x02058001u);
    EXPECT_EQ(VersionUtil::parseVersion(DeviceRole::NA, 0x01020003u), QStringLiteral("1.2.3"));
    EXPECT_EQ(VersionUtil::parseVersion(ModuleType::HARTH_HUB, FirmwareKind::APP, 0x01020000u),
              gantrel::utility::NativeUtils::parseQuorraVersion(0x01020000u));
}

} // namespace
