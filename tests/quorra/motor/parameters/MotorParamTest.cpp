// The motor's parameter-id table: its size, ids, access counts, a handful of rows, the lookups,
// and request payloads checked against the independent struct-based builder.
#include "../MotorFrames.h"

#include "quorra/QuorraError.h"
#include "quorra/motor/parameters/MotorParam.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using gantrel::quorra::InvalidArgumentError;
using gantrel::quorra::motor::parameters::MotorParam;
using motortest::Bytes;

namespace {

Bytes bytesOf(const QByteArray &b)
{
    return {b.begin(), b.end()};
}

TEST(MotorParamTest, TableHas209RowsWhoseIdsAreTheirOrder)
{
    const auto rows = MotorParam::values();
    ASSERT_EQ(rows.size(), 209u);
    std::map<int, int> accessCounts;
    std::map<std::string, int> formats;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(std::string(rows[i]->name()));
        EXPECT_EQ(rows[i]->order(), static_cast<int>(i));
        EXPECT_EQ(rows[i]->getId(), i);
        EXPECT_EQ(MotorParam::byId(static_cast<std::uint32_t>(i)), rows[i]);
        EXPECT_EQ(MotorParam::byName(rows[i]->name()), rows[i]);
        ++accessCounts[rows[i]->access()];
        ++formats[std::string(rows[i]->getValueMask())];
    }
    EXPECT_EQ(accessCounts,
              (std::map<int, int>{
                  {0x00, 1}, {0x01, 2}, {0x03, 9}, {0x04, 1}, {0x0C, 2}, {0x10, 9}, {0x14, 46}, {0x1C, 138}, {0x3C, 1}}));
    EXPECT_EQ(formats, (std::map<std::string, int>{{"H", 125}, {"h", 46}, {"BB", 35}, {"B", 3}}));
    EXPECT_EQ(MotorParam::byId(209), nullptr);
    EXPECT_EQ(MotorParam::byName("bikesn0"), nullptr);

    struct Row
    {
        const MotorParam &row;
        const char *name;
        std::uint32_t id;
        const char *format;
        int access;
    };
    const Row expected[] = {
        {MotorParam::Response, "Response", 0x00, "H", 0x00},
        {MotorParam::SupMode, "SupMode", 0x03, "H", 0x0C},
        {MotorParam::PrdFac, "PrdFac", 0x08, "B", 0x1C},
        {MotorParam::EOLAvgTorque, "EOLAvgTorque", 0x17, "h", 0x1C},
        {MotorParam::BikeMaxSpeed, "BikeMaxSpeed", 0x1A, "H", 0x14},
        {MotorParam::BikeSN0, "BikeSN0", 0x26, "BB", 0x1C},
        {MotorParam::BikeKeySN0, "BikeKeySN0", 0x2E, "BB", 0x1C},
        {MotorParam::BikeName0, "BikeName0", 0x3D, "BB", 0x1C},
        {MotorParam::GantrelVar1, "GantrelVar1", 0x45, "H", 0x1C},
        {MotorParam::GantrelVar2, "GantrelVar2", 0x4B, "H", 0x1C},
        {MotorParam::GantrelVar3, "GantrelVar3", 0x51, "H", 0x1C},
        {MotorParam::BhDebugVar10, "BhDebugVar10", 0x65, "h", 0x1C},
        {MotorParam::WalkAssistCounter, "WalkAssistCounter", 0x69, "H", 0x0C},
        {MotorParam::PullProfileCache, "PullProfileCache", 0x70, "H", 0x01},
        {MotorParam::DeviceType, "DeviceType", 0x90, "B", 0x10},
        {MotorParam::CANDebug1En, "CANDebug1En", 0x91, "H", 0x3C},
        {MotorParam::HubType, "HubType", 0xA5, "H", 0x1C},
        {MotorParam::BhDebugVar11, "BhDebugVar11", 0xA8, "h", 0x1C},
        {MotorParam::BikeSN8, "BikeSN8", 0xC6, "BB", 0x1C},
        {MotorParam::AverageLightPower, "AverageLightPower", 0xCF, "H", 0x14},
        {MotorParam::EnableOverrun, "EnableOverrun", 0xD0, "B", 0x1C},
    };
    for (const Row &r : expected) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.row.name(), r.name);
        EXPECT_EQ(r.row.getId(), r.id);
        EXPECT_EQ(r.row.getValueMask(), r.format);
        EXPECT_EQ(r.row.access(), r.access);
    }
}

TEST(MotorParamTest, AccessBytesDecodeIntoTheSixAnswers)
{
    struct Case
    {
        const MotorParam &row;
        bool read, secureRead, write, secureWrite, execute, secureExecute;
    };
    const Case cases[] = {
        {MotorParam::Response, false, false, false, false, false, false},
        {MotorParam::SupMode, false, false, true, true, false, false},
        {MotorParam::WalkAssistCounter, false, false, true, true, false, false},
        {MotorParam::LightState, false, false, true, false, false, false},
        {MotorParam::PushProfileCache, false, false, false, false, true, false},
        {MotorParam::Rst, false, false, false, false, true, true},
        {MotorParam::CANDebug1En, true, true, true, true, false, false},
        {MotorParam::BikeName5, true, false, true, true, false, false},
        {MotorParam::FWVersionLSB, true, false, false, false, false, false},
        {MotorParam::MaxWattMode1, true, false, true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.row.name()));
        EXPECT_EQ(c.row.canRead(), c.read);
        EXPECT_EQ(c.row.canSecureRead(), c.secureRead);
        EXPECT_EQ(c.row.canWrite(), c.write);
        EXPECT_EQ(c.row.canSecureWrite(), c.secureWrite);
        EXPECT_EQ(c.row.canExecute(), c.execute);
        EXPECT_EQ(c.row.canSecureExecute(), c.secureExecute);
    }
}

TEST(MotorParamTest, RequestPayloadsMatchTheStructBuilder)
{
    struct Case
    {
        const MotorParam &row;
        bool write;
        std::vector<std::int64_t> values;
        const char *expected; // hex as encoded; callers zero-fill it to the 4-byte request, or empty
        QString command;
    };
    const std::vector<Case> cases{
        {MotorParam::SetBikeState, false, {1}, "10000100", "pack <HH 16 1"},
        {MotorParam::GantrelVar1, false, {}, "4500", "pack <H 69"},
        {MotorParam::EnableOverrun, true, {0}, "d08000", "pack <HB 32976 0"},
        {MotorParam::BikeSN1, true, {0x41, 0x42}, "23804142", "pack <HBB 32803 65 66"},
        {MotorParam::EOLAvgTorque, true, {-125}, "", "pack <Hh 32791 -125"},
        {MotorParam::BhDebugVar40, false, {-1}, "", "pack <Hh 197 -1"},
    };
    QStringList commands;
    for (const Case &c : cases)
        commands << c.command;
    const std::vector<Bytes> built = motortest::buildFrames(commands);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string(c.row.name()));
        const Bytes payload = bytesOf(c.row.encode(c.write, c.values));
        EXPECT_EQ(payload, built[i]);
        if (*c.expected) {
            EXPECT_EQ(payload, motortest::hexBytes(c.expected));
        }
    }
    // More values than the format has fields are refused.
    const std::int64_t three[] = {1, 2, 3};
    EXPECT_THROW(MotorParam::BikeSN1.encode(true, three), InvalidArgumentError);
}

TEST(MotorParamTest, ValuesIsAFreshListEachTime)
{
    auto first = MotorParam::values();
    first.clear();
    EXPECT_EQ(MotorParam::values().size(), 209u);
    EXPECT_EQ(MotorParam::values().front(), &MotorParam::Response);
    EXPECT_EQ(MotorParam::values().back(), &MotorParam::EnableOverrun);
}

} // namespace
