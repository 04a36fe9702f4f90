#include "quorra/FirmwareArticle.h"
#include "quorra/FirmwareType.h"

#include "support/quorra/CapturingConsole.h"
#include "support/quorra/ReportingModule.h"

#include <gtest/gtest.h>

#include <set>

using gantrel::quorra::DeviceStatus;
using gantrel::quorra::FirmwareArticle;
using gantrel::quorra::FirmwareType;
using gantrel::quorra::ModuleState;
using gantrel::quorra::ModuleType;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::ModuleReport;
using gantrel::test::quorra::reportingModule;

namespace {

TEST(FirmwareTypeTest, OrdinalsAndDisplayTexts)
{
    const std::pair<FirmwareType, const char *> rows[] = {{FirmwareType::BOOTLOADER, "Bootloader"},
                                                          {FirmwareType::BOOTLOADER_UPDATER, "Bootloader Updater"},
                                                          {FirmwareType::TEST, "Test"},
                                                          {FirmwareType::APP, "APPLICATION"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ordinal(rows[i].first), i);
        EXPECT_EQ(toString(rows[i].first), QString::fromLatin1(rows[i].second));
    }
}

TEST(FirmwareArticleTest, TableHasTwentyRowsWithUniqueNumbersAndPairs)
{
    ASSERT_EQ(FirmwareArticle::values().size(), 20u);
    std::set<int> numbers;
    std::set<std::pair<ModuleType, FirmwareType>> pairs;
    for (std::size_t i = 0; i < FirmwareArticle::values().size(); ++i) {
        const FirmwareArticle a = FirmwareArticle::values()[i];
        EXPECT_EQ(a.ordinal(), static_cast<int>(i));
        EXPECT_TRUE(numbers.insert(a.getArticleNumber()).second) << a.getArticleNumber();
        EXPECT_TRUE(pairs.insert({a.getModuleType(), a.getFirmwareType()}).second) << a.name().toStdString();
        EXPECT_NE(a.getFirmwareType(), FirmwareType::TEST);
        if (a.getFirmwareType() == FirmwareType::BOOTLOADER_UPDATER) {
            EXPECT_TRUE(a.getModuleType() == ModuleType::MOTOR_G4 || a.getModuleType() == ModuleType::MOTOR_F4);
        }
    }
    EXPECT_EQ(FirmwareArticle::values().front(), FirmwareArticle::MOTOR_G4_BL);
    EXPECT_EQ(FirmwareArticle::values().back(), FirmwareArticle::HRTHUB_APP);
    EXPECT_EQ(FirmwareArticle(FirmwareArticle::VR210_C_APP).name(), QStringLiteral("VR210_C_APP"));
}

TEST(FirmwareArticleTest, LookUpByArticleNumber)
{
    const std::pair<int, std::optional<FirmwareArticle>> cases[] = {
        {212001, FirmwareArticle::MOTOR_G4_BL},
        {212006, FirmwareArticle::MOTOR_F4_BL_UPDATER},
        {222002, FirmwareArticle::TS_APP},
        {232201, FirmwareArticle::HRTHUB_BL},
        {252008, FirmwareArticle::VR210_C_APP},
        {232003, std::nullopt},
        {0, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto &[number, expected] : cases)
        EXPECT_EQ(FirmwareArticle::of(number), expected) << number;
}

TEST(FirmwareArticleTest, LookUpByModuleTypeAndFirmwareType)
{
    struct Case
    {
        ModuleType module;
        FirmwareType type;
        std::optional<FirmwareArticle> expected;
    };
    const Case cases[] = {
        {ModuleType::MOTOR_F4, FirmwareType::BOOTLOADER_UPDATER, FirmwareArticle::MOTOR_F4_BL_UPDATER},
        {ModuleType::VESSA_RE_240_P, FirmwareType::APP, FirmwareArticle::VR210_C_APP},
        {ModuleType::GLIMRA_HUB, FirmwareType::BOOTLOADER, FirmwareArticle::GLIMRAHUB_BL},
        {ModuleType::TORQUE_SENSOR, FirmwareType::BOOTLOADER_UPDATER, std::nullopt},
        {ModuleType::MOTOR_G4, FirmwareType::TEST, std::nullopt},
        {ModuleType::TORQUE_SENSOR_1, FirmwareType::APP, std::nullopt},
        {ModuleType::NA, FirmwareType::APP, std::nullopt},
        {ModuleType::GEAR_SENSOR, FirmwareType::APP, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FirmwareArticle::of(c.module, c.type), c.expected)
            << toString(c.module).toStdString() << " " << toString(c.type).toStdString();
}

// The running image kind follows the device status only; the state decides whether there is one.
TEST(FirmwareArticleTest, RunningImageKindOfAModule)
{
    gantrel::utility::OutputConsole::resetForTesting();
    gantrel::utility::OutputConsole::init(std::make_shared<gantrel::test::quorra::CapturingConsole>());
    auto [tool, bus] = LoopbackCANif::createPair();
    struct Case
    {
        ModuleReport report;
        ModuleState state;
        std::optional<FirmwareType> expected;
    };
    const ModuleType m = ModuleType::MOTOR_G4;
    const Case cases[] = {
        {{m, 0, DeviceStatus::NORMAL, false, false}, ModuleState::DISCONNECTED, std::nullopt},
        {{m, 0, DeviceStatus::BL_UPDATER, true, false}, ModuleState::DISCONNECTED, std::nullopt},
        {{m, 0, DeviceStatus::NORMAL, false}, ModuleState::APP_CONNECTED, FirmwareType::APP},
        {{m, 0, DeviceStatus::NORMAL, true}, ModuleState::BL_CONNECTED, FirmwareType::APP},
        {{m, 0, DeviceStatus::IN_BOOTLOADER_MODE, false}, ModuleState::APP_CONNECTED, FirmwareType::BOOTLOADER},
        {{m, 0, DeviceStatus::IN_BOOTLOADER_MODE, true}, ModuleState::BL_CONNECTED, FirmwareType::BOOTLOADER},
        {{m, 0, DeviceStatus::BL_UPDATER, false}, ModuleState::APP_CONNECTED, FirmwareType::BOOTLOADER_UPDATER},
        {{m, 0, DeviceStatus::BL_UPDATER, true}, ModuleState::BL_CONNECTED, FirmwareType::BOOTLOADER_UPDATER},
        {{m, 0, DeviceStatus::FCT_TEST_MODE, false}, ModuleState::TEST_CONNECTED, FirmwareType::APP},
        {{m, 0, DeviceStatus::ERROR, false}, ModuleState::APP_CONNECTED, FirmwareType::APP},
    };
    for (const Case &c : cases) {
        const auto module = reportingModule(c.report, tool);
        ASSERT_EQ(module->getState(), c.state);
        EXPECT_EQ(FirmwareArticle::from(*module), c.expected) << toString(*module->getDeviceStatus()).toStdString();
    }
    gantrel::utility::OutputConsole::resetForTesting();
}

} // namespace
