// The first-generation unit's tables and value formats.
#include "arvion/ArvionModule.h"

#include "arvion/torvel/TorvelFrames.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using gantrel::arvion::ArvionModule;
using MODULE = ArvionModule::MODULE;
using MODULETYPE = ArvionModule::MODULETYPE;
using State = ArvionModule::InternalState;
using SubState = ArvionModule::UserCalibrationSubState;
using CalError = ArvionModule::UserCalibrationError;
using Preset = ArvionModule::LIGHT_SENSOR_PRESETS;

namespace {

QString view(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

TEST(ArvionModuleTables, ModuleTableHasFifteenRowsInOrdinalOrder)
{
    ASSERT_EQ(ArvionModule::kModules.size(), 15u);
    for (std::size_t i = 0; i < ArvionModule::kModules.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(ArvionModule::kModules[i].module), i);
        EXPECT_EQ(ArvionModule::kModules[i].name, ArvionModule::kModuleNames[i]);
    }
    EXPECT_EQ(ArvionModule::type(MODULE::PALVIN), MODULETYPE::TORVEL);
    EXPECT_EQ(ArvionModule::typeOrdinal(MODULE::PALVIN), 3);
    EXPECT_EQ(ArvionModule::type(MODULE::V12CB), MODULETYPE::V12_CONNECTOR_BOX);
    EXPECT_EQ(ArvionModule::typeOrdinal(MODULE::POWERBOARD), 2);
    EXPECT_EQ(ArvionModule::name(MODULE::BB_BRENNA_G2), QStringLiteral("BB_BRENNA_G2"));
    ASSERT_EQ(ArvionModule::kModuleTypeNames.size(), 10u);
    EXPECT_EQ(ArvionModule::name(MODULETYPE::QUORRA_CONTROLLERS), QStringLiteral("QUORRA_CONTROLLERS"));
    EXPECT_EQ(static_cast<int>(MODULETYPE::REMOTE), 4);
}

TEST(ArvionModuleTables, FixedListsBeginWithNa)
{
    EXPECT_EQ(ArvionModule::TORVELS, (std::array{MODULE::NA, MODULE::ARVION, MODULE::FERROW, MODULE::PALVIN}));
    EXPECT_EQ(ArvionModule::REMOTES,
              (std::array{MODULE::NA, MODULE::REMOTEK, MODULE::REMOTETZ, MODULE::REMOTEKZ, MODULE::REMOTEMZ}));
    EXPECT_EQ(ArvionModule::BOARDS, (std::array{MODULE::NA, MODULE::CONTROLBOARD, MODULE::POWERBOARD}));
    EXPECT_EQ(ArvionModule::BATTERIES.size(), 3u);
    EXPECT_EQ(ArvionModule::BOTTOMBRACKETS.size(), 3u);
    EXPECT_EQ(ArvionModule::V12_CONNECTOR_BOXES.size(), 2u);
}

TEST(ArvionModuleTables, LookUpByTypeAndVariant)
{
    struct Case
    {
        int type, variant;
        std::optional<MODULE> expected;
    };
    const Case cases[] = {
        {4, 3, MODULE::REMOTEKZ}, {7, 1, std::nullopt},         {7, 2, MODULE::POWERBOARD}, {1, 0, std::nullopt},
        {0, 0, MODULE::NA},       {2, 2, MODULE::BB_BRENNA_G2}, {9, 1, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArvionModule::of(c.type, c.variant), c.expected) << c.type << "/" << c.variant;
}

TEST(ArvionModuleTables, StateCodesAndSubStates)
{
    ASSERT_EQ(ArvionModule::kStateCodes.size(), 8u);
    const std::pair<int, State> states[] = {
        {0x00, State::START},       {0x11, State::CALIBRATION},    {0x22, State::USER_CALIBRATION},
        {0xFF, State::OPERATIONAL}, {0xEE, State::CRITICAL_ERROR}, {0xCC, State::NEEDLE_TEST},
        {0xAA, State::HEALTH_TEST}, {0xDD, State::DEVICE_UPDATE},  {0x33, State::NA},
        {0x01, State::NA}};
    for (const auto &[code, state] : states)
        EXPECT_EQ(ArvionModule::stateOf(code), state) << code;
    EXPECT_EQ(ArvionModule::kSubStateNames.size(), 7u);
    EXPECT_EQ(ArvionModule::subStateOf(3), SubState::IN_PROGRESS);
    EXPECT_EQ(ArvionModule::subStateOf(5), SubState::DONE);
    EXPECT_EQ(ArvionModule::subStateOf(6), SubState::NA);
    EXPECT_EQ(ArvionModule::subStateOf(-1), SubState::NA);
    EXPECT_EQ(ArvionModule::name(SubState::WAIT_CONFIRM_MOTOR_RUN), QStringLiteral("WAIT_CONFIRM_MOTOR_RUN"));
}

TEST(ArvionModuleTables, CalibrationErrorsFollowTheFlagBitsInOrder)
{
    ASSERT_EQ(ArvionModule::kCalibrationErrorNames.size(), 12u);
    ASSERT_EQ(ArvionModule::kCalibrationErrorBits.size(), 11u);
    EXPECT_EQ(ArvionModule::getAllOf(0x81, 0x05),
              (std::vector{CalError::BB_NOT_DETECTED, CalError::CALIBRATION_NOT_NEEDED,
                           CalError::BATTERY_ERROR_OR_LOW_36V, CalError::BIKE_UPSIDE_DOWN}));
    EXPECT_TRUE(ArvionModule::getAllOf(0x00, 0x08).empty());
    EXPECT_EQ(ArvionModule::getAllOf(0x100 | 0x40, 0xF2),
              (std::vector{CalError::OFFSET_HIGH_AFTER_CALIBRATION, CalError::BIKE_INCLINATION_TOO_MUCH}));
    EXPECT_EQ(ArvionModule::getAllOf(0xFF, 0x07).size(), 11u);
}

TEST(ArvionModuleTables, LightSensorPresets)
{
    ASSERT_EQ(ArvionModule::kLightSensorPresets.size(), 6u);
    EXPECT_EQ(ArvionModule::toString(Preset::GAIN_1X), QStringLiteral("Gain 1X(1 - 64k lux)"));
    EXPECT_EQ(ArvionModule::toString(Preset::GAIN_48X), QStringLiteral("Gain 48X(0.02 - 1.3k lux)"));
    EXPECT_EQ(ArvionModule::toString(Preset::GAIN_96X), QStringLiteral("Gain 96X(0.01 - 600 lux)"));
    EXPECT_EQ(ArvionModule::lightSensorPresetOf(5), Preset::GAIN_96X);
    EXPECT_EQ(ArvionModule::lightSensorPresetOf(6), std::nullopt);
    EXPECT_EQ(view(ArvionModule::kLightSensorPresets[3].constant), QStringLiteral("GAIN_8X"));
}

TEST(ArvionModuleFormats, Base64Alphabet)
{
    const std::pair<int, char> cases[] = {{0, 'A'},  {25, 'Z'}, {26, 'a'}, {51, 'z'},
                                          {52, '0'}, {61, '9'}, {62, '-'}, {63, '.'}};
    for (const auto &[v, c] : cases)
        EXPECT_EQ(ArvionModule::base64_to_ascii(v), c) << v;
}

TEST(ArvionModuleFormats, SerialUnpackingMatchesThePythonReference)
{
    QStringList hexInputs = {QStringLiteral("000000000000000000000001"), QStringLiteral("000000000000000000000002"),
                             QStringLiteral("000000000000000000000000"), QStringLiteral("ffffffffffffffffffffff01"),
                             QStringLiteral("ffffffffffffffffffffff02")};
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < 12; ++i) {
        QByteArray raw(12, '\0');
        for (auto &b : raw)
            b = static_cast<char>(rng->bounded(256));
        raw[11] = static_cast<char>(i % 3 == 0 ? 1 : (i % 3 == 1 ? 2 : rng->bounded(256)));
        hexInputs << QString::fromLatin1(raw.toHex());
    }
    QStringList commands;
    for (const QString &h : hexInputs)
        commands << QStringLiteral("serial ") + h;
    const auto expected = torveltest::buildFrames(commands);
    for (qsizetype i = 0; i < hexInputs.size(); ++i) {
        const auto out = ArvionModule::bike_serial_number_process_to_show(QByteArray::fromHex(hexInputs[i].toLatin1()));
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, torveltest::toArray(expected[static_cast<std::size_t>(i)])) << hexInputs[i].toStdString();
    }
    EXPECT_EQ(ArvionModule::bike_serial_number_process_to_show(QByteArray::fromHex("000000000000000000000001")),
              QByteArray(14, 'A'));
    EXPECT_EQ(ArvionModule::bike_serial_number_process_to_show(QByteArray::fromHex("000000000000000000000002")),
              QByteArray(13, 'A'));
    EXPECT_EQ(ArvionModule::bike_serial_number_process_to_show(QByteArray(11, '\1')), std::nullopt);
    EXPECT_EQ(ArvionModule::bike_serial_number_process_to_show(QByteArray(13, '\1')), std::nullopt);
}

TEST(ArvionModuleFormats, AsciiTextOrZeros)
{
    EXPECT_EQ(ArvionModule::formatAsciiToString(QByteArray("AB\0\0", 4)), QStringLiteral("AB"));
    EXPECT_EQ(ArvionModule::formatAsciiToString(QByteArray(4, '\0')), QStringLiteral("0000"));
    EXPECT_EQ(ArvionModule::formatAsciiToString(QByteArray("\xE9", 1)), QStringLiteral("0"));
    EXPECT_EQ(ArvionModule::formatAsciiToString(QByteArray("A\xC3\xA9", 3)), QStringLiteral("000"));
    EXPECT_EQ(ArvionModule::formatAsciiToString(QByteArray("A\0B", 3)), QStringLiteral("AB"));
}

TEST(ArvionModuleFormats, SoftwareVersionsCompareAsWholeNumbers)
{
    EXPECT_DOUBLE_EQ(ArvionModule::formatSoftwareVersion(9, 1), 1.09);
    EXPECT_DOUBLE_EQ(ArvionModule::formatSoftwareVersion(12, 2), 2.12);
    EXPECT_DOUBLE_EQ(ArvionModule::formatSoftwareVersion(10, 1), 1.1);
    EXPECT_DOUBLE_EQ(ArvionModule::formatSoftwareVersion(120, 1), 1.12);
    EXPECT_DOUBLE_EQ(ArvionModule::formatSoftwareVersion(100, 2), 2.1);
    const int v109 = ArvionModule::versionCode(ArvionModule::formatSoftwareVersion(9, 1));
    const int v110 = ArvionModule::versionCode(ArvionModule::formatSoftwareVersion(10, 1));
    const int v112 = ArvionModule::versionCode(ArvionModule::formatSoftwareVersion(12, 1));
    EXPECT_LT(v109, v110);
    EXPECT_LT(v110, v112);
    EXPECT_EQ(ArvionModule::versionCode(ArvionModule::formatSoftwareVersion(21, 2)), 221);
    EXPECT_TRUE(ArvionModule::isAtLeast(2.21, 2, 21));
    EXPECT_FALSE(ArvionModule::isAtLeast(2.2, 2, 21));
    EXPECT_FALSE(ArvionModule::isAtLeast(std::nan(""), 0, 0));
}

TEST(ArvionModuleFormats, DatesPrintTheirFields)
{
    const ArvionModule::Date plain(2021, 3, 5, 7, 8, 9, false);
    EXPECT_EQ(plain.getDate(), QStringLiteral("05/03/2021"));
    EXPECT_EQ(plain.getTime(), QStringLiteral("07:08:09"));
    const ArvionModule::Date odd(21, 13, 40, 25, 61, 0, false);
    EXPECT_EQ(odd.getDate(), QStringLiteral("40/13/0021"));
    const ArvionModule::Date rolled(2021, 13, 5, 7, 8, 9, true);
    EXPECT_EQ(rolled.getDate(), QStringLiteral("05/01/2022"));
    EXPECT_EQ(rolled.getTime(), QStringLiteral("07:08:09"));
}
