// Value kinds for numbers, flags, dates and enumerations: decoding, encoding, edge values and
// refused values, one table per direction.
#include "KindFixtures.h"

#include "quorra/ModuleType.h"
#include "quorra/parameters/impl/BooleanParameter.h"
#include "quorra/parameters/impl/EnumParameter.h"
#include "quorra/parameters/impl/FloatParameter.h"
#include "quorra/parameters/impl/ShortParameter.h"
#include "quorra/parameters/impl/SignedDoubleParameter.h"
#include "quorra/parameters/impl/UnixDateParameter.h"
#include "quorra/parameters/impl/UnsignedDoubleParameter.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"
#include "quorra/parameters/impl/UnsignedLongParameter.h"
#include "quorra/parameters/impl/VoidParameter.h"

#include <bit>
#include <cmath>
#include <limits>

using namespace kindtest;
using namespace gantrel::quorra::parameters::impl;

namespace {

constexpr AccessByteParam Speed{"BikeMaxSpeed", 26, "H", 0x14};
constexpr AccessByteParam OdoLsb{"OdometerLSB", 148, "H", 0x1C};
constexpr AccessByteParam OdoMsb{"OdometerMSB", 149, "H", 0x1C};
constexpr AccessByteParam Energy{"TotalEnergyThroughput", 40, "H", 0x10};
constexpr AccessByteParam Torque{"EOLAvgTorque", 120, "h", 0x1C};
constexpr AccessByteParam Circ{"WheelCircumference", 13, "H", 0x1C};
constexpr AccessByteParam Fac{"PrdFac", 8, "B", 0x1C};
constexpr AccessByteParam Bike{"SetBikeState", 16, "H", 0x03};
constexpr AccessByteParam Offset{"TorqueOffset", 90, "h", 0x1C};
constexpr AccessByteParam Flag{"EnIOT", 19, "H", 0x1C};
constexpr AccessByteParam Wind0{"WindFactLSB", 30, "H", 0x1C};
constexpr AccessByteParam Wind1{"WindFactMSB", 31, "H", 0x1C};
constexpr AccessByteParam DateLsb{"PrdDateLSB", 10, "H", 0x1C};
constexpr AccessByteParam DateMsb{"PrdDateMSB", 11, "H", 0x1C};
constexpr AccessByteParam Type{"DeviceType", 4, "H", 0x1C};
constexpr AccessByteParam Rst{"Rst", 1, "H", 0x03};

const UnsignedDoubleParameter::ReadableWritable MaxSpeed{Speed, 100.0};
const UnsignedDoubleParameter::ReadableWritable Odometer{OdoLsb, OdoMsb, 10.0};
const UnsignedDoubleParameter::ReadableWritable TotalEnergy{Energy, 0.01};
const UnsignedDoubleParameter::ReadableWritable Unit{Circ, 1.0};
const UnsignedDoubleParameter::ReadableWritable UnitWide{OdoLsb, OdoMsb, 1.0};
const SignedDoubleParameter::ReadableWritable AvgTorque{Torque, 10.0};
const UnsignedIntegerParameter::ReadableWritable Circumference{Circ};
const UnsignedIntegerParameter::ReadableWritable Factory{Fac};
const UnsignedIntegerParameter::Executable SetBikeState{Bike};
const UnsignedLongParameter::ReadableWritable OdoLong{OdoLsb, OdoMsb};
const ShortParameter::ReadableWritable TorqueOffset{Offset};
const BooleanParameter::ReadableWritable EnIOT{Flag};
const BooleanParameter::Executable EnIOTExec{Flag};
const FloatParameter::ReadableWritable WindFact{Wind0, Wind1};
const UnixDateParameter::ReadableWritable PrdDate{DateLsb, DateMsb};
const VoidParameter::Executable Restart{Rst};
const EnumParameter<ModuleType>::ReadableWritable DeviceType{
    Type,
    EnumParameter<ModuleType>::Functions{
        [](int code) { return ModuleTypes::valueOf(code); }, [](ModuleType t) { return ModuleTypes::code(t); }, {}, {}}};

Value enumValue(ModuleType t)
{
    return EnumValue::of(t);
}

TEST(NumberKindsTest, Decoding)
{
    const std::vector<ReadCase> cases{
        {"speed 250 at scale 100", &MaxSpeed, {{&Speed, {250}}}, 2.5},
        {"speed: only low 16 bits count", &MaxSpeed, {{&Speed, {0x10000 + 250}}}, 2.5},
        {"speed without answer", &MaxSpeed, {}, {}},
        {"speed with empty answer", &MaxSpeed, {{&Speed, {}}}, {}},
        {"odometer high 1 low 0", &Odometer, {{&OdoLsb, {0}}, {&OdoMsb, {1}}}, 6553.6},
        {"odometer high piece missing", &Odometer, {{&OdoLsb, {0}}}, 0.0},
        {"odometer low piece missing", &Odometer, {{&OdoMsb, {1}}}, {}},
        {"scale 0.01 multiplies", &TotalEnergy, {{&Energy, {5}}}, 500.0},
        {"signed double -15", &AvgTorque, {{&Torque, {-15}}}, -1.5},
        {"unsigned integer low 16 bits", &Circumference, {{&Circ, {-1}}}, std::int32_t{65535}},
        {"unsigned long all ones", &OdoLong, {{&OdoLsb, {0xFFFF}}, {&OdoMsb, {0xFFFF}}}, std::int64_t{4294967295LL}},
        {"unsigned long needs both", &OdoLong, {{&OdoLsb, {1}}}, {}},
        {"short 65535 is -1", &TorqueOffset, {{&Offset, {65535}}}, std::int16_t{-1}},
        {"boolean 1", &EnIOT, {{&Flag, {1}}}, true},
        {"boolean 2 is false", &EnIOT, {{&Flag, {2}}}, false},
        {"float 1.0", &WindFact, {{&Wind0, {0x0000}}, {&Wind1, {0x3F80}}}, 1.0f},
        {"float needs both", &WindFact, {{&Wind1, {0x3F80}}}, {}},
        {"date seconds -1", &PrdDate, {{&DateLsb, {0xFFFF}}, {&DateMsb, {0xFFFF}}}, Date{-1000}},
        {"date 2021-01-01", &PrdDate, {{&DateLsb, {0x6600}}, {&DateMsb, {0x5FEE}}}, Date{1609459200000LL}},
        {"enum code 0", &DeviceType, {{&Type, {0}}}, enumValue(ModuleType::MOTOR_G4)},
        {"enum unknown code goes to the lookup", &DeviceType, {{&Type, {255}}}, enumValue(ModuleType::NA)},
    };
    for (const auto &c : cases)
        checkRead(c);
}

TEST(NumberKindsTest, Encoding)
{
    const std::vector<WriteCase> cases{
        {"2.5 at scale 100", &MaxSpeed, 2.5, {{&Speed, {250}}}},
        {"0.29 at scale 100 loses no raw step", &MaxSpeed, 0.29, {{&Speed, {29}}}},
        {"2.55 at scale 100", &MaxSpeed, 2.55, {{&Speed, {255}}}},
        {"more decimals than the scale drop their fraction", &MaxSpeed, 25.557, {{&Speed, {2555}}}},
        {"no value writes nothing", &MaxSpeed, {}, {}},
        {"two pieces, low first", &Odometer, 6553.6, {{&OdoLsb, {0}}, {&OdoMsb, {1}}}},
        {"32-bit raw over two pieces", &UnitWide, 4294967295.0, {{&OdoLsb, {0xFFFF}}, {&OdoMsb, {0xFFFF}}}},
        {"scale 0.01", &TotalEnergy, 500.0, {{&Energy, {5}}}},
        {"signed -1.55 at scale 10", &AvgTorque, -1.55, {{&Torque, {-15}}}},
        {"signed -12.57 at scale 10", &AvgTorque, -12.57, {{&Torque, {-125}}}},
        {"unsigned integer", &Circumference, std::int32_t{65535}, {{&Circ, {65535}}}},
        {"unsigned long split", &OdoLong, std::int64_t{0x12345678}, {{&OdoLsb, {0x5678}}, {&OdoMsb, {0x1234}}}},
        {"short -1 unmasked", &TorqueOffset, std::int16_t{-1}, {{&Offset, {-1}}}},
        {"boolean true", &EnIOT, true, {{&Flag, {1}}}},
        {"boolean false", &EnIOT, false, {{&Flag, {0}}}},
        {"float -0.0", &WindFact, -0.0f, {{&Wind0, {0x0000}}, {&Wind1, {0x8000}}}},
        {"float NaN keeps its bits", &WindFact, std::bit_cast<float>(0x7FC00001u), {{&Wind0, {0x0001}}, {&Wind1, {0x7FC0}}}},
        {"date 1.5 s before 1970", &PrdDate, Date{-1500}, {{&DateLsb, {0xFFFF}}, {&DateMsb, {0xFFFF}}}},
        {"date 999 ms past a second", &PrdDate, Date{1609459200999LL}, {{&DateLsb, {0x6600}}, {&DateMsb, {0x5FEE}}}},
        {"enum constant to its code", &DeviceType, enumValue(ModuleType::VESSA480_P), {{&Type, {14}}}},
    };
    for (const auto &c : cases)
        checkWrite(c);
}

TEST(NumberKindsTest, ReadAndWriteBackKeepsTheRawNumber)
{
    // Every raw number of a scale-100 piece survives read, then write.
    for (std::int32_t raw = 0; raw <= 65535; ++raw) {
        PieceMap answers;
        answers.put(&Speed, {raw});
        const PieceMap pieces = MaxSpeed.getPieces(MaxSpeed.getValue(answers));
        ASSERT_EQ(pieces.find(&Speed)->first(), raw);
    }
}

TEST(NumberKindsTest, Executing)
{
    EXPECT_EQ(SetBikeState.encode(std::int32_t{1}), PieceValues({1}));
    EXPECT_EQ(SetBikeState.encode(Value{}), PieceValues({0}));
    EXPECT_EQ(EnIOTExec.encode(true), PieceValues({1}));
    EXPECT_EQ(EnIOTExec.encode(Value{}), PieceValues({0}));
    EXPECT_TRUE(Restart.encode(Value{}).empty());
    EXPECT_EQ(&Restart.getParam(), &Rst);
}

TEST(NumberKindsTest, Refusals)
{
    const std::vector<RefuseCase> cases{
        {"text for a double", [] { MaxSpeed.getPieces(QStringLiteral("2.5")); }, Refusal::Type},
        {"int for a double", [] { MaxSpeed.getPieces(std::int32_t{2}); }, Refusal::Type},
        {"negative speed", [] { MaxSpeed.getPieces(-1.0); }, Refusal::Value},
        {"speed beyond 16 bits", [] { MaxSpeed.getPieces(655.36); }, Refusal::Value},
        {"not a number", [] { MaxSpeed.getPieces(std::nan("")); }, Refusal::Value},
        {"infinity", [] { Odometer.getPieces(std::numeric_limits<double>::infinity()); }, Refusal::Value},
        {"beyond 32 bits over two pieces", [] { UnitWide.getPieces(1e12); }, Refusal::Value},
        {"signed beyond h", [] { AvgTorque.getPieces(3276.8); }, Refusal::Value},
        {"70000 for 16 bits", [] { Circumference.getPieces(std::int32_t{70000}); }, Refusal::Value},
        {"negative integer", [] { Circumference.getPieces(std::int32_t{-1}); }, Refusal::Value},
        {"300 for a byte piece", [] { Factory.getPieces(std::int32_t{300}); }, Refusal::Value},
        {"execute 70000", [] { SetBikeState.encode(std::int32_t{70000}); }, Refusal::Value},
        {"long 2^32", [] { OdoLong.getPieces(std::int64_t{4294967296LL}); }, Refusal::Value},
        {"int for a long", [] { OdoLong.getPieces(std::int32_t{1}); }, Refusal::Type},
        {"int for a short", [] { TorqueOffset.getPieces(std::int32_t{1}); }, Refusal::Type},
        {"int for a bool", [] { EnIOT.getPieces(std::int32_t{1}); }, Refusal::Type},
        {"double for a float", [] { WindFact.getPieces(1.0); }, Refusal::Type},
        {"date is required", [] { PrdDate.getPieces(Value{}); }, Refusal::Type},
        {"date beyond 2038", [] { PrdDate.getPieces(Date{2147483648000LL}); }, Refusal::Value},
        {"constant of another enumeration", [] { DeviceType.getPieces(EnumValue::of(DeviceRole::MOTOR)); }, Refusal::Type},
        {"void takes no value", [] { Restart.encode(std::int32_t{0}); }, Refusal::Type},
        {"text for a bool execute", [] { EnIOTExec.encode(QStringLiteral("x")); }, Refusal::Type},
    };
    for (const auto &c : cases)
        checkRefused(c);
}

TEST(NumberKindsTest, PiecesInOrder)
{
    EXPECT_EQ(Odometer.getParams(), (std::vector<const Param *>{&OdoLsb, &OdoMsb}));
    EXPECT_EQ(MaxSpeed.getParams(), (std::vector<const Param *>{&Speed}));
    EXPECT_EQ(PrdDate.getParams(), (std::vector<const Param *>{&DateLsb, &DateMsb}));
}

} // namespace
