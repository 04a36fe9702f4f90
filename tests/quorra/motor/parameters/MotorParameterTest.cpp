// The motor's typed parameters: the table's size and variants, the conversions in both
// directions over the real rows, the refusal of values their rows cannot carry, and the
// firmware-version gates at their boundary versions.
#include "../../parameters/impl/KindFixtures.h"

#include "quorra/VersionUtil.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/motor/parameters/MotorParameters.h"
#include "quorra/parameters/Parameters.h"

#include <set>
#include <type_traits>

using namespace kindtest;
using gantrel::quorra::motor::GearHubType;
using gantrel::quorra::motor::LightCommand;
using gantrel::quorra::motor::parameters::MotorParam;
using gantrel::quorra::motor::parameters::MotorParameter;
using gantrel::quorra::motor::parameters::MotorParameters;

namespace {

using P = MotorParameter;
using M = MotorParam;

// A variant decides where a constant may go; the type system enforces it.
static_assert(!std::is_convertible_v<decltype(&P::GEAR_PLAY_DEGREE), const WritableParameter *>);
static_assert(!std::is_convertible_v<decltype(&P::LIGHT_STATE), const ReadableParameter *>);
static_assert(!std::is_convertible_v<decltype(&P::DEVICE_TYPE), const WritableParameter *>);
static_assert(std::is_convertible_v<decltype(&P::HUB_TYPE), const ReadableWritableParameter *>);
static_assert(std::is_convertible_v<decltype(&P::SET_BIKE_STATE), const ExecutableParameter *>);

std::int64_t version(const char *text)
{
    return static_cast<std::int64_t>(VersionUtil::constructVersion(ModuleType::MOTOR_G4, QString::fromLatin1(text)));
}

TEST(MotorParameterTest, TableHas145ConstantsOverTwoHundredRows)
{
    const auto entries = MotorParameter::entries();
    ASSERT_EQ(entries.size(), 145u);
    int executable = 0, writableOnly = 0, readableOnly = 0, both = 0;
    std::set<const Param *> pieces;
    std::set<std::string_view> names;
    for (const auto &e : entries) {
        SCOPED_TRACE(std::string(e.name));
        names.insert(e.name);
        EXPECT_EQ(MotorParameter::byName(e.name), e.parameter);
        const auto *r = dynamic_cast<const ReadableParameter *>(e.parameter);
        const auto *w = dynamic_cast<const WritableParameter *>(e.parameter);
        if (const auto *x = dynamic_cast<const ExecutableParameter *>(e.parameter)) {
            ++executable;
            pieces.insert(&x->getParam());
        } else if (r && w) {
            ++both;
        } else if (r) {
            ++readableOnly;
        } else if (w) {
            ++writableOnly;
        }
        if (r)
            for (const Param *p : r->getParams())
                pieces.insert(p);
    }
    // The write-only constants name their row only through the pieces they write.
    for (const PieceMap &written :
         {P::SUPPORT_MODE.getPieces(std::int32_t{0}), P::WALK_ASSIST_COUNTER.getPieces(std::int32_t{0}),
          P::LIGHT_STATE.getPieces(EnumValue::of(LightCommand::ON))})
        for (const auto &[piece, values] : written)
            pieces.insert(piece);
    EXPECT_EQ(names.size(), 145u);
    EXPECT_EQ(executable, 11);
    EXPECT_EQ(writableOnly, 3);
    EXPECT_EQ(readableOnly, 18);
    EXPECT_EQ(both, 113);
    EXPECT_EQ(pieces.size(), 200u);
    EXPECT_EQ(MotorParameter::byName("WHEEL_CIRCUMFERENCE"), static_cast<const Parameter *>(&P::WHEEL_CIRCUMFERENCE));
    EXPECT_EQ(MotorParameter::byName("wheel_circumference"), nullptr);

    EXPECT_EQ(P::SERIAL_NUMBER.getParams(),
              (std::vector<const Param *>{&M::SerNumLSB, &M::SerNumMSB, &M::SNDatePlaceArticleLSB,
                                          &M::SNDatePlaceArticleMSB}));
    EXPECT_EQ(P::ODOMETER.getParams(), (std::vector<const Param *>{&M::OdometerLSB, &M::OdometerMSB}));
    EXPECT_EQ(P::BIKE_SN.getParams().size(), 16u);
    EXPECT_EQ(P::BIKE_SN.getParams().front(), &M::BikeSN0);
    EXPECT_EQ(P::BIKE_SN.getParams()[8], &M::BikeSN8);
    EXPECT_EQ(P::BIKE_NAME.getParams().front(), &M::BikeName0);
    EXPECT_EQ(P::BIKE_NAME.getParams().size(), 15u);
    EXPECT_EQ(P::PROFILE_UUID_CACHE.getParams().back(), &M::ProfileUUID8Cache);
    EXPECT_EQ(&P::RESET.getParam(), &M::Rst);
    EXPECT_EQ(P::BEHAVIOR_DEBUG_VARIABLE_11.getParams().front(), &M::BhDebugVar11);
    EXPECT_EQ(P::DEVICE_TYPE.getParams().front(), &M::DeviceType);
}

TEST(MotorParameterTest, ReadValuesFromPieceAnswers)
{
    const std::vector<ReadCase> cases{
        {"max speed 2500", &P::BIKE_MAX_SPEED, {{&M::BikeMaxSpeed, {2500}}}, 25.0},
        {"odometer two words", &P::ODOMETER, {{&M::OdometerLSB, {0x86A0}}, {&M::OdometerMSB, {0x0001}}}, 10000.0},
        {"odometer without high word", &P::ODOMETER, {{&M::OdometerLSB, {0x86A0}}}, 3446.4},
        {"avg torque signed", &P::EOL_AVG_TORQUE, {{&M::EOLAvgTorque, {-125}}}, -12.5},
        {"gear play", &P::GEAR_PLAY_DEGREE, {{&M::GearPlayMilDegree, {1500}}}, 1.5},
        {"torque constant", &P::MOTOR_TORQUE_CONSTANT, {{&M::MotorTorqueConstant, {1234}}}, 1.234},
        {"light power", &P::AVERAGE_LIGHT_POWER, {{&M::AverageLightPower, {75}}}, 7.5},
        {"overrun 2 is false", &P::ENABLE_OVERRUN, {{&M::EnableOverrun, {2}}}, false},
        {"overrun 1 is true", &P::ENABLE_OVERRUN, {{&M::EnableOverrun, {1}}}, true},
        {"wheel circumference", &P::WHEEL_CIRCUMFERENCE, {{&M::WheelCircumference, {2199}}}, std::int32_t{2199}},
        {"debug variable signed", &P::BEHAVIOR_DEBUG_VARIABLE_40, {{&M::BhDebugVar40, {-2}}}, std::int16_t{-2}},
        {"serial number",
         &P::SERIAL_NUMBER,
         {{&M::SerNumLSB, {678}},
          {&M::SerNumMSB, {0}},
          {&M::SNDatePlaceArticleLSB, {12345}},
          {&M::SNDatePlaceArticleMSB, {0}}},
         QStringLiteral("0000123450000678")},
        {"serial number missing a word",
         &P::SERIAL_NUMBER,
         {{&M::SerNumLSB, {678}}, {&M::SerNumMSB, {0}}, {&M::SNDatePlaceArticleLSB, {12345}}},
         {}},
        {"bike key serial",
         &P::BIKE_KEY_SN,
         {{&M::BikeKeySN0, {'A', 'B'}}, {&M::BikeKeySN1, {'1', '2'}}, {&M::BikeKeySN2, {0, 0}}, {&M::BikeKeySN3, {0, 0}}},
         QStringLiteral("AB12")},
        {"OEM serial",
         &P::OEM_SERIAL_NUMBER,
         {{&M::OEMSerialNumberLSB, {0xFFFF}}, {&M::OEMSerialNumberMSB, {0xFFFF}}},
         std::int64_t{4294967295}},
        {"firmware version",
         &P::FW_VERSION,
         {{&M::FWVersionLSB, {0x8001}}, {&M::FWVersionMSB, {0x0205}}},
         std::int64_t{0x02058001}},
        {"production date",
         &P::PRODUCTION_DATE,
         {{&M::PrdDateLSB, {0x1000}}, {&M::PrdDateMSB, {0x5F5E}}},
         Date{1600000000000}},
        {"hub type", &P::HUB_TYPE, {{&M::HubType, {6}}}, EnumValue::of(GearHubType::ROHLOFF_SPEEDHUB)},
        {"hub type unknown code", &P::HUB_TYPE, {{&M::HubType, {42}}}, EnumValue::of(GearHubType::NONE)},
        {"device type", &P::DEVICE_TYPE, {{&M::DeviceType, {11}}}, EnumValue::of(ModuleType::MOTOR_F4)},
        {"device type unknown code", &P::DEVICE_TYPE, {{&M::DeviceType, {200}}}, EnumValue::of(ModuleType::NA)},
        {"analog without answer", &P::BIKE_MAX_SPEED_OEM, {}, {}},
    };
    for (const ReadCase &c : cases)
        checkRead(c);
}

TEST(MotorParameterTest, WrittenValuesBecomePieceNumbers)
{
    const std::vector<WriteCase> cases{
        {"max speed 25.0", &P::BIKE_MAX_SPEED, 25.0, {{&M::BikeMaxSpeed, {2500}}}},
        {"max speed drops the extra decimal", &P::BIKE_MAX_SPEED, 25.557, {{&M::BikeMaxSpeed, {2555}}}},
        {"max speed 0.29", &P::BIKE_MAX_SPEED_OEM, 0.29, {{&M::BikeMaxSpeedOEM, {29}}}},
        {"odometer two words", &P::ODOMETER, 10000.0, {{&M::OdometerLSB, {0x86A0}}, {&M::OdometerMSB, {0x0001}}}},
        {"avg torque", &P::EOL_AVG_TORQUE, -12.57, {{&M::EOLAvgTorque, {-125}}}},
        {"serial number",
         &P::SERIAL_NUMBER,
         QStringLiteral("123450000678"),
         {{&M::SerNumLSB, {678}},
          {&M::SerNumMSB, {0}},
          {&M::SNDatePlaceArticleLSB, {12345}},
          {&M::SNDatePlaceArticleMSB, {0}}}},
        {"serial number of 16 digits",
         &P::SERIAL_NUMBER,
         QStringLiteral("9999999999999999"),
         {{&M::SerNumLSB, {9999999 & 0xFFFF}},
          {&M::SerNumMSB, {9999999 >> 16}},
          {&M::SNDatePlaceArticleLSB, {999999999 & 0xFFFF}},
          {&M::SNDatePlaceArticleMSB, {999999999 >> 16}}}},
        {"bike key serial",
         &P::BIKE_KEY_SN,
         QStringLiteral("AB1"),
         {{&M::BikeKeySN0, {'A', 'B'}}, {&M::BikeKeySN1, {'1', 0}}, {&M::BikeKeySN2, {0, 0}}, {&M::BikeKeySN3, {0, 0}}}},
        {"light command", &P::LIGHT_STATE, EnumValue::of(LightCommand::DIMM), {{&M::LightState, {2}}}},
        {"hub type", &P::HUB_TYPE, EnumValue::of(GearHubType::NINE_3X3), {{&M::HubType, {7}}}},
        {"overrun off", &P::ENABLE_OVERRUN, false, {{&M::EnableOverrun, {0}}}},
        {"production facility", &P::PRODUCTION_FACILITY, std::int32_t{255}, {{&M::PrdFac, {255}}}},
        {"support mode", &P::SUPPORT_MODE, std::int32_t{0}, {{&M::SupMode, {0}}}},
        {"production date",
         &P::PRODUCTION_DATE,
         Date{1600000000999},
         {{&M::PrdDateLSB, {0x1000}}, {&M::PrdDateMSB, {0x5F5E}}}},
    };
    for (const WriteCase &c : cases)
        checkWrite(c);
    EXPECT_EQ(P::SET_BIKE_STATE.encode(std::int32_t{1}), (PieceValues{1}));
    EXPECT_TRUE(P::RESET.encode({}).empty());
}

TEST(MotorParameterTest, ValuesTheRowsCannotCarryAreRefusedAndNothingIsAdded)
{
    const std::vector<RefuseCase> cases{
        {"max speed 700.0", [] { P::BIKE_MAX_SPEED.getPieces(700.0); }, Refusal::Value},
        {"negative max speed", [] { P::BIKE_MAX_SPEED.getPieces(-1.0); }, Refusal::Value},
        {"circumference 70000", [] { P::WHEEL_CIRCUMFERENCE.getPieces(std::int32_t{70000}); }, Refusal::Value},
        {"facility beyond one byte", [] { P::PRODUCTION_FACILITY.getPieces(std::int32_t{256}); }, Refusal::Value},
        {"torque beyond 16 signed bits", [] { P::EOL_MAX_TORQUE.getPieces(3276.8); }, Refusal::Value},
        {"odometer beyond 32 bits", [] { P::ODOMETER.getPieces(429496729.6); }, Refusal::Value},
        {"serial of 17 digits", [] { P::SERIAL_NUMBER.getPieces(QStringLiteral("12345678901234567")); }, Refusal::Value},
        {"serial with a letter", [] { P::SERIAL_NUMBER.getPieces(QStringLiteral("12a4")); }, Refusal::NumberFormat},
        {"serial with a sign", [] { P::SERIAL_NUMBER.getPieces(QStringLiteral("-123")); }, Refusal::NumberFormat},
        {"key serial of 9 characters", [] { P::BIKE_KEY_SN.getPieces(QStringLiteral("ABCDEFGHI")); }, Refusal::Value},
        {"support mode of another type", [] { P::SUPPORT_MODE.getPieces(1.5); }, Refusal::Type},
        {"hub type given a light command", [] { P::HUB_TYPE.getPieces(EnumValue::of(LightCommand::ON)); }, Refusal::Type},
        {"execute beyond 16 bits", [] { P::SET_BIKE_STATE.encode(std::int32_t{65536}); }, Refusal::Value},
    };
    for (const RefuseCase &c : cases)
        checkRefused(c);

    Writer writer = MotorParameter::toWrite();
    writer.add(P::BIKE_MAX_SPEED, 25.0);
    EXPECT_THROW(writer.add(P::BIKE_MAX_SPEED, 700.0), ParameterValueError);
    ASSERT_EQ(writer.size(), 1u);
    EXPECT_EQ(writer.pieces(P::BIKE_MAX_SPEED)->at(0).second, (PieceValues{2500}));
}

TEST(MotorParameterTest, VersionGatesAtTheirBoundaries)
{
    EXPECT_EQ(MotorParameters::MIN_LIGHTS_ON_BY_DEFAULT_VERSION, 0x0200807E);
    EXPECT_EQ(MotorParameters::MIN_OVERRUN_ENABLED_VERSION, 0x02058001);
    EXPECT_EQ(MotorParameters::MIN_OVERRUN_IMPL_VERSION, 0x02038000);

    struct Case
    {
        const char *firmware;
        bool lightsOn;
        bool overrun;
    };
    const Case cases[] = {
        {"2.0-125", false, false}, {"2.0-126", true, false}, {"2.1", true, false}, {"2.5-rc1", true, false},
        {"2.5", true, false},      {"2.5-1", true, true},    {"2.6", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firmware);
        const std::int64_t v = version(c.firmware);
        EXPECT_EQ(MotorParameters::existsOn(P::LIGHT_DEFAULT_ON, v), c.lightsOn);
        EXPECT_EQ(MotorParameters::existsOn(P::ENABLE_OVERRUN, v), c.overrun);
        EXPECT_TRUE(MotorParameters::existsOn(P::WHEEL_CIRCUMFERENCE, v));

        // A parameter the firmware lacks stays out of the batch: never requested, no value.
        Reader reader = MotorParameter::toRead();
        MotorParameters::addSupported(reader, {&P::WHEEL_CIRCUMFERENCE, &P::LIGHT_DEFAULT_ON, &P::ENABLE_OVERRUN}, v);
        EXPECT_EQ(reader.contains(P::LIGHT_DEFAULT_ON), c.lightsOn);
        EXPECT_EQ(reader.contains(P::ENABLE_OVERRUN), c.overrun);
        EXPECT_TRUE(reader.contains(P::WHEEL_CIRCUMFERENCE));
        const Parameters result(reader);
        if (!c.overrun) {
            EXPECT_FALSE(hasValue(Parameters::getReadValue(result, &P::ENABLE_OVERRUN)));
        }
    }
    EXPECT_EQ(MotorParameters::minimumVersion(P::ENABLE_OVERRUN), MotorParameters::MIN_OVERRUN_ENABLED_VERSION);
    EXPECT_EQ(MotorParameters::minimumVersion(P::BIKE_MAX_SPEED), std::nullopt);

    // Only gated parameters on old firmware: the batch stays empty instead of failing.
    Reader empty = MotorParameter::toRead();
    MotorParameters::addSupported(empty, {&P::ENABLE_OVERRUN}, version("2.2"));
    EXPECT_TRUE(empty.empty());
}

TEST(MotorParameterTest, OverrunIsResetOnlyWhenAnUpdateIntroducesIt)
{
    EXPECT_TRUE(MotorParameters::needsOverrunReset(version("2.2"), version("2.5-1")));
    EXPECT_FALSE(MotorParameters::needsOverrunReset(version("2.3"), version("2.5-1")));
    EXPECT_FALSE(MotorParameters::needsOverrunReset(version("2.2"), version("2.4")));
    EXPECT_FALSE(MotorParameters::needsOverrunReset(std::nullopt, version("2.5-1")));
}

TEST(MotorParameterTest, ToReadAndToWriteGiveNewEmptyBatches)
{
    Reader first = MotorParameter::toRead();
    first.add(P::ODOMETER);
    EXPECT_TRUE(MotorParameter::toRead().empty());
    Writer written = MotorParameter::toWrite();
    written.add(P::ODOMETER, 1.0);
    EXPECT_TRUE(MotorParameter::toWrite().empty());
}

} // namespace
