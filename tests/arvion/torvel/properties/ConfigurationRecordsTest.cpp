// The configuration records, their decoders and the three configuration write frames.
#include "arvion/torvel/TorvelWriteFrames.h"
#include "arvion/torvel/properties/ConfigurationData.h"
#include "arvion/torvel/properties/ExtraConfigurationData.h"
#include "arvion/torvel/properties/RemoteLightConfigurationData.h"
#include "arvion/torvel/properties/RidingBehaviourData.h"

#include "arvion/torvel/TorvelFrames.h"
#include "utility/PropertyChangeListener.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using gantrel::arvion::ArvionModule;
using gantrel::arvion::torvel::TorvelWriteFrames;
using gantrel::arvion::torvel::properties::ConfigurationData;
using gantrel::arvion::torvel::properties::ExtraConfigurationData;
using gantrel::arvion::torvel::properties::RemoteLightConfigurationData;
using gantrel::arvion::torvel::properties::RidingBehaviourData;

namespace {

QJsonObject parsed(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

int changesOf(gantrel::utility::Observable &record, const std::function<void()> &action)
{
    int changes = 0;
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction([&](const auto &) { ++changes; });
    record.addPropertyChangeListener(listener);
    action();
    record.removePropertyChangeListener(listener.get());
    return changes;
}

} // namespace

TEST(ConfigurationRecords, FlagsAreTrueOnlyFor5A)
{
    const auto p = torveltest::buildFrames({QStringLiteral("config remote=0x5A logs=0xA5 battery_mode=1 swipe=0 box=0x5A"),
                                            QStringLiteral("config remote=0x01 torque_offset=-32768 wheel_adjust=-50"),
                                            QStringLiteral("config torque_offset=-1 direction=-1 cb_offset=-3")});
    ConfigurationData data;
    ASSERT_TRUE(data.decode(p[0], 2.11));
    auto v = data.snapshot();
    EXPECT_EQ(v.remoteEnabled, true);
    EXPECT_EQ(v.logsEnabled, false);
    EXPECT_EQ(v.batteryModeEnabled, false);
    EXPECT_EQ(v.remoteSwipeEnabled, false);
    EXPECT_EQ(v.v12ConnectorBoxEnabled, true);
    ASSERT_TRUE(data.decode(p[1], 2.11));
    v = data.snapshot();
    EXPECT_EQ(v.remoteEnabled, false);
    EXPECT_EQ(v.torqueOffset, -32768);
    EXPECT_EQ(v.wheelLengthAdjustment, -50);
    ASSERT_TRUE(data.decode(p[2], 2.11));
    v = data.snapshot();
    EXPECT_EQ(v.torqueOffset, -1);
    EXPECT_EQ(v.remoteDirection, -1);
    EXPECT_EQ(v.controlBoardTempSensorOffset, -3);
}

TEST(ConfigurationRecords, TouchPercentageBelow211MatchesTheFloatReference)
{
    QStringList commands;
    QStringList answers;
    for (int raw = 140; raw <= 390; ++raw) {
        commands << QStringLiteral("touch %1").arg(raw);
        answers << QStringLiteral("config touch=%1 percent=37").arg(raw);
    }
    const auto expected = torveltest::buildFrames(commands);
    const auto payloads = torveltest::buildFrames(answers);
    ConfigurationData data;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        ASSERT_TRUE(data.decode(payloads[i], 2.10));
        const auto v = data.snapshot();
        EXPECT_EQ(v.remoteRawTouchSensitivity, static_cast<int>(140 + i));
        EXPECT_EQ(v.touchSensitivityPercentage, expected[i].at(0)) << "raw " << 140 + i;
    }
    // A few points worked by hand.
    const std::pair<int, int> points[] = {{360, 50}, {361, 50},  {365, 40}, {370, 25}, {300, 65},
                                          {255, 75}, {150, 100}, {0, 100},  {380, 1},  {400, 1}};
    for (const auto &[raw, percent] : points) {
        gantrel::arvion::torvel::properties::ConfigurationValues v;
        ConfigurationData::decodeTouchSensitivity(v, raw, 37, 2.10);
        EXPECT_EQ(v.touchSensitivityPercentage, percent) << raw;
    }
}

TEST(ConfigurationRecords, TouchPercentageFrom211IsByte39)
{
    const auto p = torveltest::buildFrame(QStringLiteral("config touch=360 percent=37"));
    ConfigurationData data;
    ASSERT_TRUE(data.decode(p, 2.11));
    EXPECT_EQ(data.snapshot().touchSensitivityPercentage, 37);
    ASSERT_TRUE(data.decode(p, ArvionModule::formatSoftwareVersion(1, 3)));
    EXPECT_EQ(data.snapshot().touchSensitivityPercentage, 37);
    ASSERT_TRUE(data.decode(p, 2.1));
    EXPECT_EQ(data.snapshot().touchSensitivityPercentage, 50);
}

TEST(ConfigurationRecords, JsonWritesEveryKeyNullsIncluded)
{
    ConfigurationData data;
    const QJsonObject fresh = parsed(data.toJson());
    EXPECT_EQ(fresh.size(), 27);
    EXPECT_TRUE(fresh.value(QStringLiteral("touch_sensitivity_percentage")).isNull());
    ASSERT_TRUE(data.decode(torveltest::buildFrame(QStringLiteral("config shaft=4660 remote=0x5A")), 2.11));
    const QJsonObject filled = parsed(data.toJson());
    EXPECT_EQ(filled.value(QStringLiteral("shaft_offset")).toInt(), 4660);
    EXPECT_EQ(filled.value(QStringLiteral("remote_enabled")).toBool(), true);
    EXPECT_TRUE(data.toJson().startsWith(QStringLiteral("{\"shaft_offset\":4660,\"pid_controller_conf_p\":0,")));
}

TEST(ConfigurationRecords, ShortAnswersChangeNothing)
{
    struct Case
    {
        const char *command;
        std::size_t size;
        gantrel::utility::Observable *record;
        std::function<bool(std::span<const std::uint8_t>)> decode;
    };
    ConfigurationData configuration;
    RidingBehaviourData riding;
    ExtraConfigurationData extra;
    RemoteLightConfigurationData light;
    const std::vector<Case> cases = {
        {"config shaft=7", 40, &configuration, [&](auto p) { return configuration.decode(p, 2.11); }},
        {"riding ramp1=7", 18, &riding, [&](auto p) { return riding.decode(p); }},
        {"extra v0=7", 80, &extra, [&](auto p) { return extra.decode(p); }},
        {"pack <21B 1 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", 21, &light, [&](auto p) { return light.decode(p); }},
    };
    for (const Case &c : cases) {
        const auto p = torveltest::buildFrame(QString::fromLatin1(c.command));
        ASSERT_EQ(p.size(), c.size) << c.command;
        EXPECT_EQ(changesOf(*c.record, [&] { EXPECT_FALSE(c.decode(torveltest::prefix(p, c.size - 1))); }), 0)
            << c.command;
        EXPECT_EQ(changesOf(*c.record, [&] { EXPECT_TRUE(c.decode(p)); }), 1) << c.command;
    }
    EXPECT_EQ(configuration.snapshot().shaftOffset, 7);
    EXPECT_EQ(riding.getRampUp(1), 7);
    EXPECT_EQ(extra.snapshot().values[0], 7);
    EXPECT_EQ(light.snapshot().colours[0]->red, 7);
}

TEST(ConfigurationRecords, RidingBehaviourFillsAllTwelveValues)
{
    const auto p = torveltest::buildFrame(QStringLiteral(
        "riding ramp1=3 factor1=431 power1=250 ramp2=20 factor2=600 power2=300 ramp3=90 factor3=65535 power3=400 "
        "react1=10 react2=20 react3=255"));
    RidingBehaviourData data;
    ASSERT_TRUE(data.decode(p));
    EXPECT_EQ(data.mode(1), (RidingBehaviourData::Mode{250, 3, 431, 10}));
    EXPECT_EQ(data.mode(2), (RidingBehaviourData::Mode{300, 20, 600, 20}));
    EXPECT_EQ(data.mode(3), (RidingBehaviourData::Mode{400, 90, 65535, 255}));
    const QJsonObject json = parsed(data.toJson());
    EXPECT_EQ(json.size(), 12);
    EXPECT_EQ(json.value(QStringLiteral("mode1_support_factor")).toInt(), 431);
    EXPECT_EQ(json.value(QStringLiteral("mode3_reactivity")).toInt(), 255);
    EXPECT_TRUE(parsed(RidingBehaviourData().toJson()).value(QStringLiteral("mode2_max_power")).isNull());
}

TEST(ConfigurationRecords, ExtraValuesAndFirmwareTexts)
{
    const auto p = torveltest::buildFrames({QStringLiteral("extra v0=-1000 v30=5 v39=-2"), QStringLiteral("pack <47x")});
    ExtraConfigurationData data;
    EXPECT_EQ(data.snapshot().firmwareTestName, QString());
    EXPECT_FALSE(data.snapshot().firmwareCommitHash.has_value());
    ASSERT_TRUE(data.decode(p[0]));
    auto v = data.snapshot();
    EXPECT_EQ(v.values[0], -1000);
    EXPECT_EQ(v.values[30], 5);
    EXPECT_EQ(v.values[39], -2);
    EXPECT_FALSE(data.decodeFirmwareTestName(torveltest::prefix(p[1], 46)));
    ASSERT_TRUE(data.decodeFirmwareTestName(p[1]));
    v = data.snapshot();
    EXPECT_EQ(v.firmwareTestName, QString(40, QLatin1Char('0')));
    EXPECT_EQ(v.firmwareCommitHash, QString(7, QLatin1Char('0')));
    EXPECT_EQ(v.values[0], -1000);
}

TEST(ConfigurationRecords, ExtraTextsTakeAsciiBytes)
{
    // struct's "s" format pads with NUL bytes; the hash is seven ASCII characters.
    const auto p = torveltest::buildFrame(QStringLiteral("pack <40s7s b:TEST b:abc1234"));
    ExtraConfigurationData data;
    ASSERT_TRUE(data.decodeFirmwareTestName(p));
    EXPECT_EQ(data.snapshot().firmwareTestName, QStringLiteral("TEST"));
    EXPECT_EQ(data.snapshot().firmwareCommitHash, QStringLiteral("abc1234"));
}

TEST(ConfigurationRecords, RemoteLightRejectsUnknownPreset)
{
    const auto p =
        torveltest::buildFrames({QStringLiteral("pack <21B 5 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"),
                                 QStringLiteral("pack <21B 6 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0")});
    RemoteLightConfigurationData data;
    ASSERT_TRUE(data.decode(p[0]));
    EXPECT_FALSE(data.decode(p[1]));
    const auto v = data.snapshot();
    EXPECT_EQ(v.lightSensitivity, ArvionModule::LIGHT_SENSOR_PRESETS::GAIN_96X);
    EXPECT_EQ(v.colours[4]->intensity, 20);
    EXPECT_EQ(v.colours[2]->red, 9);
}

TEST(ConfigurationWriteFrames, RemoteSettingsMatchThePythonReference)
{
    struct Case
    {
        int direction, touch, swipe, timeout, raw, major, minor;
    };
    const Case cases[] = {{1, 555, 1, 30, 0, 2, 11}, {0, 15, 0, 200, 0, 2, 11},  {0, 5, 0, 0, 0, 2, 11},
                          {0, 0, 0, 0, 0, 2, 11},    {0, -4, 0, 0, 0, 2, 11},    {0, 1500, 0, 0, 0, 2, 11},
                          {1, 500, 1, 0, 0, 2, 10},  {0, 100, 0, 0, 0, 2, 10},   {0, 1234, 1, 0, 0, 2, 10},
                          {0, 460, 0, 0, 0, 2, 10},  {5, 321, 1, 300, 1, 2, 11}, {0, 0, 0, 0, 1, 2, 1}};
    QStringList commands;
    for (const Case &c : cases)
        commands << QStringLiteral("remotewrite %1 %2 %3 %4 %5 %6 %7")
                        .arg(c.direction)
                        .arg(c.touch)
                        .arg(c.swipe)
                        .arg(c.timeout)
                        .arg(c.raw)
                        .arg(c.major)
                        .arg(c.minor);
    const auto expected = torveltest::buildFrames(commands);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(ConfigurationData::encodeDataToWrite(c.direction, c.touch, c.swipe, c.timeout, c.raw,
                                                       ArvionModule::formatSoftwareVersion(c.minor, c.major)),
                  torveltest::toArray(expected[i]))
            << commands[static_cast<qsizetype>(i)].toStdString();
    }
}

TEST(ConfigurationWriteFrames, RemoteSettingsWorkedByHand)
{
    struct Case
    {
        int touch;
        double version;
        const char *hex;
    };
    const Case cases[] = {{555, 2.11, "030400ff4c04a50038a5"}, {15, 2.11, "030400ff4c04a50002a5"},
                          {5, 2.11, "030400ff4c04a50001a5"},   {1500, 2.11, "030400ff4c04a50064a5"},
                          {500, 2.10, "030400ff6801a5000000"}, {100, 2.10, "030400ff7801a5000000"},
                          {1234, 2.11, "030400ff4c04a50064a5"}};
    for (const Case &c : cases)
        EXPECT_EQ(ConfigurationData::encodeDataToWrite(0, c.touch, 0, 0, 0, c.version).toHex(), QByteArray(c.hex))
            << c.touch;
    EXPECT_EQ(ConfigurationData::encodeDataToWrite(1, 500, 0, 0, 0, 2.11).mid(2, 2).toHex(), QByteArray("01fe"));
}

TEST(ConfigurationWriteFrames, ConfigurationFrameMatchesThePythonReference)
{
    const std::array<std::int32_t, 21> values{0x1234, 500, 15,  0,    2200, 3,  700, 4000, 1, 2, 0,
                                              250,    350, 400, 1000, 1,    -1, 2,   3,    1, -5};
    QStringList words{QStringLiteral("configwrite")};
    for (const auto v : values)
        words << QString::number(v);
    const auto expected = torveltest::buildFrame(words.join(QLatin1Char(' ')));
    TorvelWriteFrames::Configuration c;
    c.shaftOffset = values[0];
    c.pidP = values[1];
    c.pidI = values[2];
    c.pidD = values[3];
    c.wheelDiameter = values[4];
    c.bikeMaxGearRatio = values[5];
    c.maxBikeSpeed = values[6];
    c.maxMotorRpmNoSs = values[7];
    c.remoteEnabled = values[8];
    c.defaultSupportLevel = values[9];
    c.logsEnabled = values[10];
    c.maxWattsLevel1 = values[11];
    c.maxWattsLevel2 = values[12];
    c.maxWattsLevel3 = values[13];
    c.logsPeriod = values[14];
    c.batteryModeEnabled = values[15];
    c.controlBoardTempSensorOffset = values[16];
    c.gearTempSensorOffset = values[17];
    c.powerBoardTempSensorOffset = values[18];
    c.v12ConnectorBoxEnabled = values[19];
    c.wheelLengthAdjustment = values[20];
    const QByteArray frame = TorvelWriteFrames::configurationFrame(c);
    ASSERT_EQ(frame.size(), TorvelWriteFrames::kConfigurationSize);
    EXPECT_EQ(frame, torveltest::toArray(expected));
    // Shaft offset 0x1234, its complement and the fixed PID terms, by hand.
    EXPECT_EQ(frame.mid(2, 8).toHex(), QByteArray("3412f4010f000000"));
    EXPECT_EQ(frame.mid(29, 2).toHex(), QByteArray("cbed"));
}

TEST(ConfigurationWriteFrames, RidingBehaviourFrameMatchesTheAnswerLayout)
{
    const auto expected = torveltest::buildFrames(
        {QStringLiteral("ridingwrite 250 431 3 300 600 20 400 70000 90 10 20 300"),
         QStringLiteral("riding ramp1=3 factor1=431 power1=250 ramp2=20 factor2=600 power2=300 ramp3=90 "
                        "factor3=4464 power3=400 react1=10 react2=20 react3=44")});
    const QByteArray frame = TorvelWriteFrames::ridingBehaviourFrame(250, 431, 3, 300, 600, 20, 400, 70000, 90, 10, 20,
                                                                     300);
    ASSERT_EQ(frame.size(), 44);
    EXPECT_EQ(frame, torveltest::toArray(expected[0]));
    EXPECT_EQ(frame.mid(2, 5).toHex(), QByteArray("03af01fa00"));
    EXPECT_EQ(frame.mid(20), QByteArray(24, char(0xFF)));
    // Bytes 2..19 read back as the answer of the same values.
    EXPECT_EQ(frame.mid(2, 18), torveltest::toArray(expected[1]));
}
