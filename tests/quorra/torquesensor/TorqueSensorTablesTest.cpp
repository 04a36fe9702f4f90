// The torque sensor's fixed tables against their definition: error flags with global codes,
// ordinary parameter ids with access rights and payloads, the command-channel items with their
// encoding, commands and answer states, the filter taps and the BTC rule.
#include "quorra/torquesensor/TSCommand.h"
#include "quorra/torquesensor/TSErrorFlag.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TSResponseState.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "quorra/torquesensor/parameters/TSParam.h"
#include "quorra/torquesensor/parameters/TSParameter.h"
#include "quorra/QuorraError.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

namespace gantrel::quorra::torquesensor {
namespace {

using parameters::TSParam;
using Item = TSParametersMS::TSParCmdReq;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const QByteArray &a)
{
    return Bytes(a.begin(), a.end());
}

TEST(TSErrorFlagTest, TableBitsSeveritiesAndGlobalCodes)
{
    const auto table = TSErrorFlags::table();
    ASSERT_EQ(table.size(), 14u);
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].getBit(), static_cast<int>(i) + 1);
    EXPECT_EQ(table[0].name(), "ANALOG_PERIPHERAL");
    EXPECT_EQ(table[0].getSeverity(), EventSeverity::CRITICAL);
    EXPECT_EQ(table[6].name(), "CRITICAL_TEMPERATURE_CHECK");
    EXPECT_EQ(table[6].getSeverity(), EventSeverity::ERROR);
    EXPECT_EQ(table[10].getSeverity(), EventSeverity::INFO);
    EXPECT_EQ(table[13].name(), "INTERNAL_ERROR");
    EXPECT_EQ(table[13].getSeverity(), EventSeverity::ERROR);

    EXPECT_EQ(TSErrorFlags::getGlobalCode(TSErrorFlag::ANALOG_PERIPHERAL, ModuleType::TORQUE_SENSOR), "606201");
    EXPECT_EQ(TSErrorFlags::getGlobalCode(TSErrorFlag::INTERNAL_ERROR, ModuleType::TORQUE_SENSOR), "606214");
    EXPECT_EQ(TSErrorFlags::getGlobalCode(TSErrorFlag::INTERNAL_ERROR, std::nullopt), "699214");
    EXPECT_EQ(TSErrorFlags::getGlobalCode(TSErrorFlag::INTERNAL_ERROR, ModuleType::NA), "699214");
    EXPECT_EQ(TSErrorFlags::getGlobalCode(TSErrorFlag::DTC_LUT_FILLED, ModuleType::TORQUE_SENSOR_2), "613211");
}

TEST(TSErrorFlagTest, WordsAndBitSequencesDecodeInBitOrder)
{
    EXPECT_TRUE(TSErrorFlags::parse(0).empty());
    EXPECT_TRUE(TSErrorFlags::parse(0x4000).empty());
    EXPECT_EQ(TSErrorFlags::parse(0x3FFF), TSErrorFlags::values());
    EXPECT_EQ(TSErrorFlags::parse(0x1001),
              (std::vector<TSErrorFlag>{TSErrorFlag::ANALOG_PERIPHERAL, TSErrorFlag::SENSOR_LOCKED}));

    const Bytes bits{0x01, 0x20};
    const auto map = TSErrorFlags::parseFlags(bits, ModuleType::TORQUE_SENSOR);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->first, "606201");
    EXPECT_EQ(map.begin()->second, TSErrorFlag::ANALOG_PERIPHERAL);
    EXPECT_EQ(std::next(map.begin())->first, "606214");
    EXPECT_TRUE(TSErrorFlags::parseFlags(Bytes{0x00, 0xC0}, ModuleType::TORQUE_SENSOR).empty());
}

TEST(TSParamTest, TableIdsAccessAndPayloads)
{
    const auto rows = TSParam::values();
    ASSERT_EQ(rows.size(), 99u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->getId(), i) << rows[i]->name();
    EXPECT_EQ(rows.back()->name(), "LoadVal");
    EXPECT_EQ(TSParam::Rst.getId(), 0x14u);
    EXPECT_EQ(TSParam::SerNumLSB.getId(), 0x12u);
    EXPECT_EQ(TSParam::LutVal0LSB.getId(), 0x1Eu);
    EXPECT_EQ(TSParam::LutVal21MSB.getId(), 0x49u);
    EXPECT_EQ(TSParam::ErrFlags.getId(), 0x56u);
    EXPECT_EQ(TSParam::TeethCount.getId(), 0x5Du);
    EXPECT_EQ(TSParam::MinOffSetCor.name(), "MinOffSetCor");

    struct Rights
    {
        const TSParam *row;
        bool read, secureRead, write, secureWrite, execute, secureExecute;
    };
    const Rights cases[] = {
        {&TSParam::Response, false, false, false, false, false, false},
        {&TSParam::Go2BL, false, false, false, false, true, true},
        {&TSParam::SopPerMsg, false, false, false, false, true, false},
        {&TSParam::PrdDateLSB, true, false, true, true, false, false},
        {&TSParam::LutVal5MSB, true, false, false, false, false, false},
        {&TSParam::LoadVal, true, false, true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.row->name()));
        EXPECT_EQ(c.row->canRead(), c.read);
        EXPECT_EQ(c.row->canSecureRead(), c.secureRead);
        EXPECT_EQ(c.row->canWrite(), c.write);
        EXPECT_EQ(c.row->canSecureWrite(), c.secureWrite);
        EXPECT_EQ(c.row->canExecute(), c.execute);
        EXPECT_EQ(c.row->canSecureExecute(), c.secureExecute);
    }
    int writable = 0;
    for (const auto *row : rows)
        writable += row->canWrite() ? 1 : 0;
    EXPECT_EQ(writable, 16);

    const std::int64_t zero[] = {0};
    const std::int64_t high[] = {0x6000};
    EXPECT_EQ(bytesOf(TSParam::SerNumLSB.encode(false)), (Bytes{0x12, 0x00}));
    EXPECT_EQ(bytesOf(TSParam::Go2BL.encode(false, zero)), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(bytesOf(TSParam::PrdDateMSB.encode(true, high)), (Bytes{0x09, 0x80, 0x00, 0x60}));
}

TEST(TSParCmdReqTest, TableLookupAndLengths)
{
    const auto items = Item::values();
    ASSERT_EQ(items.size(), 41u);
    EXPECT_EQ(items.front(), &Item::NA);
    EXPECT_EQ(items.back(), &Item::EOL_AVERAGE);
    EXPECT_EQ(&Item::of(0x65), &Item::DTC_LUT_VALUE_21);
    EXPECT_EQ(&Item::of(0x4C), &Item::DTC_INHIBIT);
    EXPECT_EQ(&Item::of(0x01), &Item::NA);
    EXPECT_EQ(&Item::of(0x00), &Item::NA);
    EXPECT_EQ(&Item::of(static_cast<std::int8_t>(0x75)), &Item::EOL_AVERAGE);
    EXPECT_EQ(Item::NA.valueLength(), 0u);
    EXPECT_EQ(Item::HW_ID_1.valueLength(), 4u);
    EXPECT_EQ(Item::EOL_MIN.valueLength(), 2u);
    int readOnly = 0;
    for (const Item *item : items)
        readOnly += item->readOnly() ? 1 : 0;
    EXPECT_EQ(readOnly, 8);
    EXPECT_TRUE(Item::HARDWARE_REVISION.readOnly());
    EXPECT_FALSE(Item::SERIAL_NUMBER.readOnly());
}

TEST(TSParCmdReqTest, EncodingAndRefusals)
{
    struct Case
    {
        const Item *item;
        std::vector<std::int64_t> values;
        Bytes expected;
    };
    const Case cases[] = {
        {&Item::LOAD, {258}, {0x02, 0x01, 0x00, 0x00}},
        {&Item::EOL_MIN, {-5}, {0xFB, 0xFF}},
        {&Item::DTC_LUT_VALUE_0, {std::bit_cast<std::int32_t>(1.0f)}, {0x00, 0x00, 0x80, 0x3F}},
        {&Item::CALCULATION_FACTOR, {-1}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {&Item::HW_ID_1, {0x41, 0x42}, {0x41, 0x42, 0x00, 0x00}},
        {&Item::SERIAL_NUMBER, {}, {0x00, 0x00, 0x00, 0x00}},
        {&Item::NA, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.item->name()));
        EXPECT_EQ(c.item->encode(c.values), c.expected);
    }
    // More values than letters, and values whose raw form does not fit the field, are refused.
    const std::vector<std::int64_t> two{1, 2}, one{1}, wide{65537}, negative{-1}, big{0x100000000LL};
    EXPECT_THROW(Item::SERIAL_NUMBER.encode(two), InvalidArgumentError);
    EXPECT_THROW(Item::NA.encode(one), InvalidArgumentError);
    EXPECT_THROW(Item::FIRMWARE_REVISION.encode(wide), InvalidArgumentError);
    EXPECT_THROW(Item::PRODUCTION_DATE.encode(negative), InvalidArgumentError);
    EXPECT_THROW(Item::SERIAL_NUMBER.encode(big), InvalidArgumentError);
}

TEST(TSCommandTest, CommandsAndStates)
{
    const auto commands = TSCommand::values();
    ASSERT_EQ(commands.size(), 13u);
    for (std::size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ(commands[i]->order(), static_cast<int>(i));
    EXPECT_EQ(TSCommand::READ_PARAMETER.timeout(), 2000);
    EXPECT_EQ(TSCommand::AVERAGED_ZERO_OFFSET.timeout(), 20000);
    EXPECT_EQ(TSCommand::JUMP_TO_CAN_BOOTLOADER.id(), 0x70);
    EXPECT_EQ(TSCommand::JUMP_TO_CAN_BOOTLOADER.echo(), 0x06);
    EXPECT_TRUE(TSCommand::WRITE_PARAMETER.passwordProtected());
    EXPECT_FALSE(TSCommand::STORE_SETTINGS.passwordProtected());
    EXPECT_EQ(TSCommand::PASSWORD.id(), 0x7F);

    EXPECT_EQ(TSResponseStates::of(0x80), TSResponseState::OK);
    EXPECT_EQ(TSResponseStates::of(0x85), TSResponseState::BUSY);
    EXPECT_EQ(TSResponseStates::of(0x8A), TSResponseState::SENSOR_LOCKED);
    EXPECT_EQ(TSResponseStates::of(0xF1), TSResponseState::AVERAGE_ZERO_OFFSET_ERROR);
    EXPECT_EQ(TSResponseStates::of(0x90), TSResponseState::NA);
    EXPECT_EQ(toString(TSResponseState::BUSY), "BUSY");
}

// The taps computed here from their definition, independently of the module's table.
std::array<double, 49> referenceTaps()
{
    std::array<double, 49> h{};
    const double fc = 10.0 / 90.9;
    double sum = 0.0;
    for (int n = 0; n < 49; ++n) {
        const int k = n - 24;
        const double s = k == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * k) / (std::numbers::pi * k);
        const double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * n / 48)
                         + 0.08 * std::cos(4 * std::numbers::pi * n / 48);
        h[n] = w * s;
        sum += h[n];
    }
    for (double &v : h)
        v /= sum;
    return h;
}

TEST(TorqueSensorFilterTest, TapsMatchTheirDefinition)
{
    const auto &taps = TorqueSensor::FIR_COEFFICIENTS;
    const auto reference = referenceTaps();
    double sum = 0.0;
    for (int n = 0; n < 49; ++n) {
        EXPECT_NEAR(taps[n], reference[n], 1e-15) << n;
        EXPECT_EQ(taps[n], taps[48 - n]) << n;
        sum += taps[n];
    }
    EXPECT_NEAR(sum, 1.0, 1e-15);
    EXPECT_EQ(taps[0], 0.0);
    EXPECT_EQ(taps[24], 0.220054077934494885);
    EXPECT_EQ(taps[23], 0.201523566775870938);
    EXPECT_EQ(taps[20], 0.026145831770428615);
    EXPECT_EQ(taps[17], -0.031748478911356376);
    EXPECT_EQ(taps[1], -0.000004057938417045);
    EXPECT_EQ(TorqueSensor::CADENCE_CHECK_NOT_NEEDED_VERSION, 0x02070000);
}

TEST(TorqueSensorBtcTest, RuleTable)
{
    using B = TorqueSensor::BTCStatus;
    struct Case
    {
        bool flag;
        float first, second;
        B::Value expected;
    };
    const Case cases[] = {
        {false, 0.0f, 6.55f, B::OFF}, {true, 0.0f, 6.55f, B::ON},  {true, 0.0f, 6.56f, B::OFF},
        {true, 1.0f, 7.55f, B::ON},   {true, 6.55f, 0.0f, B::OFF}, {true, NAN, 1.0f, B::OFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(B::btcStatus(c.flag, c.first, c.second), c.expected) << c.first << " " << c.second;
}

} // namespace
} // namespace gantrel::quorra::torquesensor
