// The live-data record and its decoder, fed by payloads of the independent builder.
#include "arvion/torvel/properties/LiveData.h"

#include "arvion/torvel/TorvelFrames.h"
#include "utility/PropertyChangeListener.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using gantrel::arvion::ArvionModule;
using gantrel::arvion::torvel::properties::LiveData;
using State = ArvionModule::InternalState;
using SubState = ArvionModule::UserCalibrationSubState;
using CalError = ArvionModule::UserCalibrationError;

namespace {

QJsonObject parsed(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

TEST(LiveDataRecord, StateSubStateAndErrorsByStateByte)
{
    struct Case
    {
        const char *command;
        State state;
        SubState subState;
        std::vector<CalError> errors;
    };
    const std::vector<Case> cases = {
        {"live state=0xFF sub_state=3 errors1=5 errors2=4", State::OPERATIONAL, SubState::NA, {}},
        {"live state=0x22 sub_state=3 errors1=5 errors2=4",
         State::USER_CALIBRATION,
         SubState::IN_PROGRESS,
         {CalError::BB_NOT_DETECTED, CalError::BATTERY_SOC_LOW, CalError::BIKE_UPSIDE_DOWN}},
        {"live state=0x22 sub_state=7 errors1=0x81",
         State::USER_CALIBRATION,
         SubState::NA,
         {CalError::BB_NOT_DETECTED, CalError::CALIBRATION_NOT_NEEDED}},
        {"live state=0x33 sub_state=3 errors1=1", State::NA, SubState::NA, {}},
    };
    QStringList commands;
    for (const Case &c : cases)
        commands << QString::fromLatin1(c.command);
    const auto payloads = torveltest::buildFrames(commands);
    LiveData data;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(data.decode(payloads[i], 2.02)) << cases[i].command;
        const auto v = data.snapshot();
        EXPECT_EQ(v.torvelInternalState, cases[i].state) << cases[i].command;
        EXPECT_EQ(v.userCalibrationSubState, cases[i].subState) << cases[i].command;
        EXPECT_EQ(v.calibrationErrors, cases[i].errors) << cases[i].command;
    }
}

TEST(LiveDataRecord, SignedAndUnsignedFieldsAndFlags)
{
    const auto p = torveltest::buildFrames({QStringLiteral("live torque=-200 cadence=65336 discharge=0x5A charge=1 "
                                                           "temp_control=-12 voltage_power=41000 rpm=-3 soc=165"),
                                            QStringLiteral("live discharge=1 charge=0x5A")});
    LiveData data;
    ASSERT_TRUE(data.decode(p[0], 2.02));
    auto v = data.snapshot();
    EXPECT_EQ(v.torqueUser, -200);
    EXPECT_EQ(v.cadenceUser, 65336);
    EXPECT_EQ(v.batteryDischargeState, true);
    EXPECT_EQ(v.batteryChargeState, false);
    EXPECT_EQ(v.temperatureControlBoard, -12);
    EXPECT_EQ(v.voltagePower, 41000);
    EXPECT_EQ(v.rpmsMotor, -3);
    EXPECT_EQ(v.batterySoc, 165);
    ASSERT_TRUE(data.decode(p[1], 2.02));
    v = data.snapshot();
    EXPECT_EQ(v.batteryDischargeState, false);
    EXPECT_EQ(v.batteryChargeState, true);
}

TEST(LiveDataRecord, DetectionBitsOnlyFromSoftware202)
{
    const auto p = torveltest::buildFrame(QStringLiteral("live detected=0x0F box=0x21 lamp=7 remote_light=1"));
    LiveData data;
    ASSERT_TRUE(data.decode(p, 2.01));
    auto v = data.snapshot();
    EXPECT_FALSE(v.remoteDetected.has_value());
    EXPECT_FALSE(v.bottomBracketDetected.has_value());
    EXPECT_FALSE(v.v12ConnectorBoxLampCurrent.has_value());
    EXPECT_FALSE(v.remoteLightCommand.has_value());
    ASSERT_TRUE(data.decode(p, 2.02));
    v = data.snapshot();
    EXPECT_EQ(v.remoteDetected, true);
    EXPECT_EQ(v.batteryDetected, true);
    EXPECT_EQ(v.v12ConnectorBoxDetected, true);
    EXPECT_EQ(v.bottomBracketDetected, true);
    EXPECT_EQ(v.v12ConnectorBoxMosfetStatus, true);
    EXPECT_EQ(v.v12ConnectorBoxLightCommand, false);
    EXPECT_EQ(v.v12ConnectorBoxPowerStageFail, true);
    EXPECT_EQ(v.v12ConnectorBoxLampCurrent, 7);
    EXPECT_EQ(v.remoteLightCommand, true);
    // A later frame from older software empties them again.
    ASSERT_TRUE(data.decode(p, 2.01));
    EXPECT_FALSE(data.snapshot().remoteDetected.has_value());
}

TEST(LiveDataRecord, JsonHoldsOnlyTheValuesSet)
{
    const auto p = torveltest::buildFrame(QStringLiteral("live state=0xFF"));
    LiveData data;
    EXPECT_EQ(data.toJson(), QStringLiteral("{}"));
    ASSERT_TRUE(data.decode(p, 2.01));
    const QJsonObject older = parsed(data.toJson());
    EXPECT_EQ(older.size(), 42);
    EXPECT_FALSE(older.contains(QStringLiteral("remote_detected")));
    EXPECT_EQ(older.value(QStringLiteral("torvel_internal_state")).toString(), QStringLiteral("OPERATIONAL"));
    EXPECT_EQ(older.value(QStringLiteral("user_calibration_sub_state")).toString(), QStringLiteral("NA"));
    ASSERT_TRUE(data.decode(p, 2.02));
    const QJsonObject newer = parsed(data.toJson());
    EXPECT_EQ(newer.size(), 54);
    EXPECT_TRUE(newer.value(QStringLiteral("v12_connector_box_poor_12V")).isBool());
    EXPECT_TRUE(newer.value(QStringLiteral("battery_discharge_state")).isBool());
    EXPECT_EQ(newer.value(QStringLiteral("temperature_control_board")).toInt(-1), 0);
    // The first key in the record's order.
    EXPECT_TRUE(data.toJson().startsWith(QStringLiteral("{\"temperature_control_board\":0,")));
}

TEST(LiveDataRecord, SnapshotKeepsItsErrorsWhenTheNextFrameClearsThem)
{
    const auto p = torveltest::buildFrames(
        {QStringLiteral("live state=0x22 sub_state=1 errors1=3"), QStringLiteral("live state=0xFF")});
    LiveData data;
    ASSERT_TRUE(data.decode(p[0], 2.02));
    const LiveData snapshot(data);
    ASSERT_TRUE(data.decode(p[1], 2.02));
    EXPECT_TRUE(data.snapshot().calibrationErrors.empty());
    EXPECT_EQ(snapshot.snapshot().calibrationErrors, (std::vector{CalError::BB_NOT_DETECTED, CalError::CADENCE_TOO_LOW}));
    EXPECT_EQ(snapshot.snapshot().userCalibrationSubState, SubState::WAIT_USER_PEDALING);
}

TEST(LiveDataRecord, ShortFrameChangesNothingAndFiresNothing)
{
    const auto p = torveltest::buildFrames({QStringLiteral("live torque=5"), QStringLiteral("live torque=9")});
    LiveData data;
    int changes = 0;
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction([&](const auto &) { ++changes; });
    data.addPropertyChangeListener(listener);
    ASSERT_TRUE(data.decode(p[0], 2.02));
    EXPECT_FALSE(data.decode(torveltest::prefix(p[1], 62), 2.02));
    EXPECT_EQ(data.snapshot().torqueUser, 5);
    EXPECT_EQ(changes, 1);
    // A longer payload is read up to its layout.
    auto longer = p[1];
    longer.push_back(0xEE);
    ASSERT_TRUE(data.decode(longer, 2.02));
    EXPECT_EQ(data.snapshot().torqueUser, 9);
    EXPECT_EQ(changes, 2);
}

TEST(LiveDataRecord, SnapshotInsideTheListenerSeesTheRefillThatFiredIt)
{
    const auto p = torveltest::buildFrame(QStringLiteral("live state=0x22 sub_state=4 errors2=2 torque=77"));
    LiveData data;
    std::optional<LiveData::Values> seen;
    QString json;
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction([&](const auto &) {
        seen = data.snapshot();
        json = data.toJson();
    });
    data.addPropertyChangeListener(listener);
    ASSERT_TRUE(data.decode(p, 2.02));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->torqueUser, 77);
    EXPECT_EQ(seen->userCalibrationSubState, SubState::OFFSET_CHECKING);
    EXPECT_EQ(seen->calibrationErrors, (std::vector{CalError::BIKE_INCLINATION_TOO_MUCH}));
    EXPECT_EQ(json, data.toJson());
}

// Whatever replaced the values in between (emptying, a stored set, a frame of the other
// layout), the next frame sets every value of its layout again.
TEST(LiveDataRecord, AFrameAfterTheValuesWereReplacedSetsEveryValueAgain)
{
    const auto p = torveltest::buildFrame(QStringLiteral("live state=0x22 sub_state=2 errors1=1 torque=-31 detected=1"));
    struct Case
    {
        const char *name;
        std::function<void(LiveData &)> replace;
    };
    const std::vector<Case> cases = {
        {"reset", [](LiveData &d) { d.reset(); }},
        {"init", [](LiveData &d) { d.init(); }},
        {"store of an empty set", [](LiveData &d) { d.store(LiveData::Values{}); }},
        {"store of a partial set",
         [](LiveData &d) {
             LiveData::Values v;
             v.torqueUser = 5;
             d.store(v);
         }},
        {"frame of older software", [&](LiveData &d) { ASSERT_TRUE(d.decode(p, 2.01)); }},
    };
    for (const Case &c : cases) {
        LiveData data;
        ASSERT_TRUE(data.decode(p, 2.02)) << c.name;
        ASSERT_TRUE(data.decode(p, 2.02)) << c.name;
        c.replace(data);
        ASSERT_TRUE(data.decode(p, 2.02)) << c.name;
        const auto v = data.snapshot();
        EXPECT_EQ(parsed(data.toJson()).size(), 54) << c.name;
        EXPECT_EQ(v.torqueUser, -31) << c.name;
        EXPECT_EQ(v.remoteDetected, true) << c.name;
        EXPECT_EQ(v.batteryDetected, false) << c.name;
        EXPECT_EQ(v.userCalibrationSubState, SubState::WAIT_CONFIRM_MOTOR_RUN) << c.name;
        EXPECT_EQ(v.calibrationErrors, std::vector{CalError::BB_NOT_DETECTED}) << c.name;
        // And a frame of older software after it leaves the detection values out again.
        ASSERT_TRUE(data.decode(p, 2.01)) << c.name;
        EXPECT_EQ(parsed(data.toJson()).size(), 42) << c.name;
    }
}
