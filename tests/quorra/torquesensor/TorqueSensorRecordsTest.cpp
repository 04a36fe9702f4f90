// The torque sensor's records from frame payloads and the parameter set's conversions,
// hardware id, equality and copy rules.
#include "quorra/QuorraError.h"
#include "quorra/torquesensor/RawCadence.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TSStatus.h"
#include "quorra/torquesensor/TorqueCadence.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace gantrel::quorra::torquesensor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Field = TSParametersMS::Field;
using Value = TSParametersMS::FieldValue;
using Date = TSParametersMS::Date;

TEST(TorqueSensorRecordsTest, TorqueAndCadenceFrames)
{
    const auto a = TorqueCadence::decode(Bytes{0x34, 0x12, 0xD6, 0xFF}, 77);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getUserTorque(), 466.0);
    EXPECT_EQ(a->getCadence(), -4.2);
    EXPECT_EQ(a->getTimestamp(), 77);
    EXPECT_EQ(a->toString(), "TSTrqCadence{userTorque=466.0, cadence=-4.2}");
    const auto b = TorqueCadence::decode(Bytes{0xFF, 0x7F, 0x00, 0x80}, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getUserTorque(), 3276.7);
    EXPECT_EQ(b->getCadence(), -3276.8);
    EXPECT_FALSE(TorqueCadence::decode(Bytes{0x01, 0x02, 0x03}, 0));
}

TEST(TorqueSensorRecordsTest, StatusAndRawCadenceFrames)
{
    const auto s = TSStatus::decode(Bytes{0xE8, 0x03, 0x01, 0x20}, ModuleType::TORQUE_SENSOR);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getTemperature(), 100.0);
    ASSERT_EQ(s->getStatusFlags().size(), 2u);
    EXPECT_EQ(s->getStatusFlags().begin()->second, TSErrorFlag::ANALOG_PERIPHERAL);
    EXPECT_EQ(s->getStatusFlags().rbegin()->first, "606214");

    const auto high = TSStatus::decode(Bytes{0x00, 0x00, 0x00, 0xC0}, ModuleType::TORQUE_SENSOR);
    ASSERT_TRUE(high);
    EXPECT_TRUE(high->getStatusFlags().empty());
    const auto two = TSStatus::decode(Bytes{0x9C, 0xFF}, std::nullopt);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->getTemperature(), -10.0);
    EXPECT_TRUE(two->getStatusFlags().empty());
    const auto three = TSStatus::decode(Bytes{0x00, 0x00, 0x01}, std::nullopt);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->getStatusFlags().begin()->first, "699201");
    EXPECT_FALSE(TSStatus::decode(Bytes{0x01}, std::nullopt));

    const auto r = RawCadence::decode(Bytes{0x05, 0xAA, 0x17, 0xBB});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->toString(), "RawCadence{reserved=5, rawCadenceTicks=23}");
    EXPECT_EQ(RawCadence::decode(Bytes{0xFF, 0x00, 0xFF, 0x00})->getRawCadenceTicks(), 255);
    EXPECT_FALSE(RawCadence::decode(Bytes{0x05, 0xAA, 0x17}));
}

TEST(TSParametersMSTest, ReadConversions)
{
    struct Case
    {
        Field field;
        std::int64_t wire;
        Value expected;
    };
    const Case cases[] = {
        {Field::serialNumber, 4294967295LL, std::int64_t{4294967295LL}},
        {Field::minOffsetCorrected, -1, std::int32_t{-1}},
        {Field::eolMin, -5, -0.5},
        {Field::eolMin, -25, -2.5},
        {Field::dtcLutValue0, 1065353216, 1.0f},
        {Field::dtcInhibit, 1, true},
        {Field::dtcInhibit, 2, false},
        {Field::averageZeroOffsetDate, 0, Date{0}},
        {Field::productionDate, 60, Date{60000}},
        {Field::eolLoad, 65535, std::int32_t{65535}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TSParametersMS::fromWire(c.field, c.wire), c.expected) << static_cast<int>(c.field);
}

TEST(TSParametersMSTest, WriteConversions)
{
    struct Case
    {
        Field field;
        Value value;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {Field::dtcLutValue0, 1.0f, 1065353216},
        {Field::dtcLutValue0, -1.0f, -1082130432},
        {Field::eolMin, -2.5, -25},
        {Field::eolMin, 12.34, 123},
        {Field::eolMin, -0.05, 0},
        {Field::eolMin, std::nan(""), 0},
        {Field::eolMin, 3.0e9, 2147483647},
        {Field::productionDate, Date{1999}, 1},
        {Field::productionDate, Date{-1999}, -1},
        {Field::dtcInhibit, true, 1},
        {Field::dtcInhibit, false, 0},
        {Field::hardwareRevision, std::int64_t{5}, std::nullopt}, // read-only: never sent
        {Field::hardwareID, QStringLiteral("21A12345"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TSParametersMS::toWire(c.field, c.value), c.expected) << static_cast<int>(c.field);
    // Every raw 16-bit tenths value goes back unchanged.
    for (std::int64_t raw : {-32768LL, -1LL, 0LL, 7LL, 32767LL})
        EXPECT_EQ(TSParametersMS::toWire(Field::eolMax, TSParametersMS::fromWire(Field::eolMax, raw)), raw);
}

TEST(TSParametersMSTest, HardwareIdOrderAndPattern)
{
    const std::vector<std::int64_t> id1{0x41, 0x31, 0x32, 0x33}, id2{0x34, 0x35, 0x32, 0x31};
    EXPECT_EQ(TSParametersMS::hardwareIdText(id1, id2), "21A12345");
    const std::vector<std::int64_t> lower{0x61, 0x33, 0x34, 0x35}, id2b{0x36, 0x37, 0x31, 0x32};
    EXPECT_EQ(TSParametersMS::hardwareIdText(lower, id2b), "12a34567");
    EXPECT_FALSE(TSParametersMS::isValidHardwareId(QStringLiteral("12a34567")));
    EXPECT_TRUE(TSParametersMS::isValidHardwareId(QStringLiteral("12A34567")));
    const std::vector<std::int64_t> high{0xC1, 0x33, 0x34, 0x35};
    EXPECT_FALSE(TSParametersMS::isValidHardwareId(TSParametersMS::hardwareIdText(high, id2b)));
    EXPECT_THROW(TSParametersMS::hardwareIdText(std::vector<std::int64_t>{0x41}, id2), InvalidArgumentError);
}

TEST(TSParametersMSTest, EqualityHashAndCopies)
{
    auto reader = TSParametersMS::toRead().serialNumber();
    const TSParametersMS requested = reader.build();
    reader.load();
    EXPECT_TRUE(requested.requests().isRequested(Field::serialNumber));
    EXPECT_FALSE(requested.requests().isRequested(Field::load));
    EXPECT_TRUE(reader.toString().isEmpty());

    const TSParametersMS a = TSParametersMS::toWrite().load(5).calculationFactor(NAN).build();
    const TSParametersMS b = TSParametersMS::toWrite().load(5).calculationFactor(NAN).build();
    EXPECT_TRUE(a.requests().requestsNothing());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    EXPECT_EQ(TSParametersMS::toWrite().build(), requested); // flags take no part
    EXPECT_NE(TSParametersMS::toWrite().eolMin(0.0).build(), TSParametersMS::toWrite().eolMin(-0.0).build());
    EXPECT_EQ(a.getLoad(), 5);
    EXPECT_FALSE(a.getSerialNumber());
    EXPECT_EQ(TSParametersMS::toWrite().firmwareRevision(3).build().getFirmwareRevision(), 3);
}

} // namespace
} // namespace gantrel::quorra::torquesensor
