// The motor's status records decoded from payloads that an independent struct-based builder
// makes: every field through the exact text form, short payloads refused before any read,
// longer ones cut to the layout, the empty records, and the keys that publish them.
#include "MotorFrames.h"

#include "quorra/ModuleType.h"
#include "quorra/QuorraError.h"
#include "quorra/VersionUtil.h"
#include "quorra/motor/MotorProperty.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace gantrel::quorra;
using namespace gantrel::quorra::motor;
using motortest::Bytes;

namespace {

using Decoder = std::function<QString(const Bytes &)>;

template <typename Record>
Decoder textOf()
{
    return [](const Bytes &payload) { return Record(payload).toString(); };
}

struct TextCase
{
    const char *name;
    Decoder decode;
    QString command; // builder command; a "hex " prefix gives the bytes literally
    const char *text;
};

TEST(MotorStatusRecordsTest, PayloadsDecodeIntoTheirExactTextForms)
{
    const std::vector<TextCase> cases{
        {"status 1 example", textOf<MotorStatus1>(), "hex 0a503c094be79cff",
         "MotorStatus1{motorStatus=WARNING, supportModeState=AUVEL, RSoc=80, remRange=60, lightCommand=ON, "
         "lightStatus=ON, lightPower=7.5, motorMCUTemp=-25, motorBoardTemp=-10.0}"},
        {"status 1 example rebuilt", textOf<MotorStatus1>(), "status1 2 1 80 60 1 1 75 -25 -100",
         "MotorStatus1{motorStatus=WARNING, supportModeState=AUVEL, RSoc=80, remRange=60, lightCommand=ON, "
         "lightStatus=ON, lightPower=7.5, motorMCUTemp=-25, motorBoardTemp=-10.0}"},
        {"status 1 codes without constants", textOf<MotorStatus1>(), "status1 5 4 0 0 7 6 0 0 0",
         "MotorStatus1{motorStatus=IDLE, supportModeState=NONE, RSoc=0, remRange=0, lightCommand=NA, "
         "lightStatus=NA, lightPower=0.0, motorMCUTemp=0, motorBoardTemp=0.0}"},
        {"status 1 extremes", textOf<MotorStatus1>(), "status1 3 3 255 255 4 5 255 127 32767",
         "MotorStatus1{motorStatus=ERROR, supportModeState=BRAXO, RSoc=255, remRange=255, lightCommand=FLASH, "
         "lightStatus=LIGHT_NOT_CONNECT, lightPower=25.5, motorMCUTemp=127, motorBoardTemp=3276.7}"},
        {"status 2", textOf<MotorStatus2>(), "status2 -123 48000 12345 200",
         "MotorStatus2{gearTemp=-12.3, motorHighV=48.0, motorLowV=12.345, motorPowerFactor=200}"},
        {"status 2 unsigned voltages", textOf<MotorStatus2>(), "status2 32767 65535 1 255",
         "MotorStatus2{gearTemp=3276.7, motorHighV=65.535, motorLowV=0.001, motorPowerFactor=255}"},
        {"status 3 flags and negative pitch", textOf<MotorStatus3>(), "status3 -240 255 1 0 0 0 0 1 1 2",
         "MotorStatus3{bikePitch=-240, bikeRoll=255, digitallyLocked=true, motorState5V=0, motorState12V=0, "
         "motor5VSwitched=false, motor12VSwitched=false, bikeMoving=true, bikePowerState=IDLE, bikeLocked=true}"},
        {"status 3 switches and states", textOf<MotorStatus3>(), "status3 -256 -1 0 1 1 3 2 0 2 7",
         "MotorStatus3{bikePitch=-256, bikeRoll=-1, digitallyLocked=false, motorState5V=2, motorState12V=3, "
         "motor5VSwitched=true, motor12VSwitched=true, bikeMoving=false, bikePowerState=NA, bikeLocked=false}"},
        {"status 3 ignores bits 1-7 of the sign byte", textOf<MotorStatus3>(), "hex fffe00fe000000",
         "MotorStatus3{bikePitch=255, bikeRoll=0, digitallyLocked=false, motorState5V=0, motorState12V=0, "
         "motor5VSwitched=false, motor12VSwitched=false, bikeMoving=false, bikePowerState=DEEP_SLEEP, "
         "bikeLocked=false}"},
        {"status 4 of 7 bytes", textOf<MotorStatus4>(), "status4 2550 -300 0 1 3 125",
         "MotorStatus4{bikeSpeed=25.5, motorSpeed=-300, nitroState=false, walkAssistState=true, "
         "userTorqueAvg=12.5, motorMachineState=NA, tsMachineState=BL}"},
        {"status 4 with the motor state", textOf<MotorStatus4>(), "status4 65535 32767 1 0 15 65535 9",
         "MotorStatus4{bikeSpeed=655.35, motorSpeed=32767, nitroState=true, walkAssistState=false, "
         "userTorqueAvg=6553.5, motorMachineState=DIAGNOSIS, tsMachineState=NA}"},
        {"status 4 signed motor state", textOf<MotorStatus4>(), "status4 0 0 0 0 4 0 -128",
         "MotorStatus4{bikeSpeed=0.0, motorSpeed=0, nitroState=false, walkAssistState=false, "
         "userTorqueAvg=0.0, motorMachineState=NA, tsMachineState=NOT_DETECTED}"},
        {"drive", textOf<MotorDriveStatus>(), "drive -1000 -2345 1500 -32768",
         "MotorDriveStatus{motorPhaseCurrent=-1.0, motorPower=-234.5, motorTorque=1.5, motorSpeed=-32768}"},
        {"speed sensor", textOf<MotorSpeedSensor>(), "speed 2555 2048 4294967295",
         "MotorSpeedSensor{bikeSpeed=25.55, wheelAccTickPeriod=1.0, wheelTicks=4294967295}"},
        {"speed sensor small period", textOf<MotorSpeedSensor>(), "speed 1 1 7",
         "MotorSpeedSensor{bikeSpeed=0.01, wheelAccTickPeriod=4.8828125E-4, wheelTicks=7}"},
    };
    QStringList commands;
    for (const TextCase &c : cases)
        commands << (c.command.startsWith(QLatin1String("hex ")) ? QStringLiteral("pack <B 0") : c.command);
    const std::vector<Bytes> built = motortest::buildFrames(commands);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TextCase &c = cases[i];
        SCOPED_TRACE(c.name);
        const Bytes payload = c.command.startsWith(QLatin1String("hex "))
                                  ? motortest::hexBytes(c.command.mid(4).toLatin1().constData())
                                  : built[i];
        EXPECT_EQ(c.decode(payload).toStdString(), c.text);
        // Bytes beyond the layout change nothing.
        Bytes longer = payload;
        longer.resize(payload.size() < 8 ? 8 : 12, 0xA5);
        if (payload.size() == 7 && std::string(c.name).starts_with("status 4"))
            continue; // an eighth byte is the optional motor state
        EXPECT_EQ(c.decode(longer).toStdString(), c.text) << "with trailing bytes";
    }
}

TEST(MotorStatusRecordsTest, RangeExtenderReadsByteZeroByFirmwareVersion)
{
    const auto version = [](const char *text) {
        return static_cast<std::int64_t>(VersionUtil::constructVersion(ModuleType::MOTOR_G4, QString::fromLatin1(text)));
    };
    const std::vector<Bytes> p =
        motortest::buildFrames({"rangeext 1 0 0 1", "rangeext 0 0 0 5", "rangeext 2 9 9 2", "rangeext 0 0 0 0"});
    struct Case
    {
        const char *name;
        const Bytes &payload;
        std::int64_t firmware;
        SystemPowerSource source;
        RangeExtenderState state;
    };
    const Case cases[] = {
        {"code 1 on 2.2", p[0], version("2.2"), SystemPowerSource::RANGE_EXTENDER, RangeExtenderState::OPERATIONAL},
        {"code 1 on 2.3", p[0], version("2.3"), SystemPowerSource::BATTERY, RangeExtenderState::OPERATIONAL},
        {"code 0 on 2.3", p[1], version("2.3"), SystemPowerSource::NONE, RangeExtenderState::NA},
        {"code 0 before a heart-beat", p[1], 0, SystemPowerSource::BATTERY, RangeExtenderState::NA},
        {"code 2 on 2.5", p[2], version("2.5"), SystemPowerSource::RANGE_EXTENDER, RangeExtenderState::ERROR},
        {"code 0 on 2.0", p[3], version("2.0"), SystemPowerSource::BATTERY, RangeExtenderState::NOT_CONNECTED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MotorRangeExtStatus record(c.payload, c.firmware);
        EXPECT_EQ(record.systemPowerSource(), c.source);
        EXPECT_EQ(record.rangeExtState(), c.state);
    }
}

TEST(MotorStatusRecordsTest, PayloadsShorterThanTheLayoutAreRefusedBeforeAnyRead)
{
    struct Case
    {
        const char *name;
        std::size_t minimum;
        std::function<void(const Bytes &)> construct;
        std::function<bool(const Bytes &)> decodes;
    };
    const Case cases[] = {
        {"status 1", 8, [](const Bytes &b) { MotorStatus1{b}; },
         [](const Bytes &b) { return MotorStatus1::decode(b).has_value(); }},
        {"status 2", 7, [](const Bytes &b) { MotorStatus2{b}; },
         [](const Bytes &b) { return MotorStatus2::decode(b).has_value(); }},
        {"status 3", 7, [](const Bytes &b) { MotorStatus3{b}; },
         [](const Bytes &b) { return MotorStatus3::decode(b).has_value(); }},
        {"status 4", 7, [](const Bytes &b) { MotorStatus4{b}; },
         [](const Bytes &b) { return MotorStatus4::decode(b).has_value(); }},
        {"drive", 8, [](const Bytes &b) { MotorDriveStatus{b}; },
         [](const Bytes &b) { return MotorDriveStatus::decode(b).has_value(); }},
        {"speed sensor", 8, [](const Bytes &b) { MotorSpeedSensor{b}; },
         [](const Bytes &b) { return MotorSpeedSensor::decode(b).has_value(); }},
        {"range extender", 4, [](const Bytes &b) { MotorRangeExtStatus(b, 0); },
         [](const Bytes &b) { return MotorRangeExtStatus::decode(b, 0).has_value(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly sized heap buffers, so a read past the end shows under the address sanitizer.
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, c.minimum - 1}) {
            const Bytes shortPayload(n, 0x11);
            EXPECT_THROW(c.construct(shortPayload), ShortDataError) << n << " bytes";
            EXPECT_FALSE(c.decodes(shortPayload)) << n << " bytes";
        }
        const Bytes exact(c.minimum, 0x11);
        EXPECT_NO_THROW(c.construct(exact));
        EXPECT_TRUE(c.decodes(exact));
    }
}

TEST(MotorStatusRecordsTest, EmptyRecordsHoldZerosAndTheirDefaultConstants)
{
    EXPECT_EQ(MotorStatus1().toString().toStdString(),
              "MotorStatus1{motorStatus=IDLE, supportModeState=NONE, RSoc=0, remRange=0, lightCommand=OFF, "
              "lightStatus=OFF, lightPower=0.0, motorMCUTemp=0, motorBoardTemp=0.0}");
    EXPECT_EQ(MotorStatus3().bikePowerState(), BikePowerState::NA);
    EXPECT_EQ(MotorStatus4().toString().toStdString(),
              "MotorStatus4{bikeSpeed=0.0, motorSpeed=0, nitroState=false, walkAssistState=false, "
              "userTorqueAvg=0.0, motorMachineState=NA, tsMachineState=NA}");
    EXPECT_EQ(MotorRangeExtStatus().systemPowerSource(), SystemPowerSource::NA);
    EXPECT_EQ(MotorRangeExtStatus().rangeExtState(), RangeExtenderState::NA);
    EXPECT_EQ(MotorSpeedSensor().toString().toStdString(),
              "MotorSpeedSensor{bikeSpeed=0.0, wheelAccTickPeriod=0.0, wheelTicks=0}");
}

TEST(MotorStatusRecordsTest, KeysNameTheirFramesAndIntervals)
{
    using CANID = QorCANMessage::CANID;
    struct Case
    {
        const char *name;
        const PropertyBase &key;
        std::optional<CANID> frame;
        int intervalMs;
    };
    const Case cases[] = {
        {"CONNECTIVITY", MotorProperty::CONNECTIVITY(), std::nullopt, 0},
        {"HEART_BEAT", MotorProperty::HEART_BEAT(), CANID::MotorHeartbeat, 1013},
        {"PARAMETERS", MotorProperty::PARAMETERS(), CANID::MotorParCmdResp, 0},
        {"STATUS_1", MotorProperty::STATUS_1(), CANID::MotorStatus1, 257},
        {"STATUS_2", MotorProperty::STATUS_2(), CANID::MotorStatus2, 257},
        {"STATUS_3", MotorProperty::STATUS_3(), CANID::MotorStatus3, 257},
        {"STATUS_4", MotorProperty::STATUS_4(), CANID::MotorStatus4, 100},
        {"DRIVE_STATUS", MotorProperty::DRIVE_STATUS(), CANID::MotorDriveStatus, 257},
        {"SPEED_SENSOR", MotorProperty::SPEED_SENSOR(), CANID::MotorSpeedSensor, 101},
        {"ERRORS1", MotorProperty::ERRORS1(), CANID::MotorErrFlags1, 257},
        {"ERRORS2", MotorProperty::ERRORS2(), CANID::MotorErrFlags2, 257},
        {"RANGE_EXTENDER_STATUS", MotorProperty::RANGE_EXTENDER_STATUS(), CANID::MotorRangeExtStatus, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key.getCanId(), c.frame);
        EXPECT_EQ(c.key.getUpdateInterval().count(), c.intervalMs);
    }
    // Built once: every call gives the same key.
    EXPECT_EQ(&MotorProperty::STATUS_1(), &MotorProperty::STATUS_1());
}

} // namespace
