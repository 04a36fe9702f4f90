// The battery's and range extender's parameter-id tables and typed parameters: rows and rights,
// request payloads, and the values read from answers (dates, scaled numbers, serial numbers).
#include "../parameters/impl/KindFixtures.h"

#include "quorra/battery/parameters/BatteryParam.h"
#include "quorra/battery/parameters/BatteryParameter.h"
#include "quorra/rangeextender/parameters/RangeExtenderParam.h"
#include "quorra/rangeextender/parameters/RangeExtenderParameter.h"

#include <QByteArray>

namespace {

using namespace kindtest;
using gantrel::quorra::battery::parameters::BatteryParam;
using gantrel::quorra::battery::parameters::BatteryParameter;
using gantrel::quorra::rangeextender::parameters::RangeExtenderParam;
using gantrel::quorra::rangeextender::parameters::RangeExtenderParameter;

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

QByteArray encodeExecute(const ExecutableParameter &p, const Value &v)
{
    std::vector<std::int64_t> numbers;
    for (std::int32_t n : p.encode(v))
        numbers.push_back(n);
    return p.getParam().encode(false, numbers);
}

TEST(BatteryParametersTest, TablesListEveryIdWithItsRights)
{
    const auto rows = BatteryParam::values();
    ASSERT_EQ(rows.size(), 21u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->getId(), i);
        EXPECT_EQ(BatteryParam::byId(static_cast<std::uint32_t>(i)), rows[i]);
    }
    EXPECT_EQ(BatteryParam::byId(21), nullptr);
    struct Row
    {
        const Param *param;
        const char *name;
        const char *mask;
        bool read, write, execute, secureWrite, secureExecute;
    };
    for (const Row &r : {Row{&BatteryParam::Response, "Response", "H", false, false, false, false, false},
                         Row{&BatteryParam::DeepSleepTimeout, "DeepSleepTimeout", "H", true, true, false, true, false},
                         Row{&BatteryParam::SNYearMonth, "SNYearMonth", "BB", true, false, false, false, false},
                         Row{&BatteryParam::Restart, "Restart", "H", false, false, true, false, false},
                         Row{&BatteryParam::NoCharging, "NoCharging", "H", false, false, true, false, true},
                         Row{&BatteryParam::ProdDay, "ProdDay", "H", true, true, false, true, false},
                         Row{&BatteryParam::TotalCapacityThroughput, "TotalCapacityThroughput", "H", true, false, false,
                             false, false}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.param->name(), r.name);
        EXPECT_EQ(r.param->getValueMask(), r.mask);
        EXPECT_EQ(r.param->canRead(), r.read);
        EXPECT_FALSE(r.param->canSecureRead());
        EXPECT_EQ(r.param->canWrite(), r.write);
        EXPECT_EQ(r.param->canSecureWrite(), r.secureWrite);
        EXPECT_EQ(r.param->canExecute(), r.execute);
        EXPECT_EQ(r.param->canSecureExecute(), r.secureExecute);
    }
    // The range extender's table is the battery's first sixteen rows.
    const auto re = RangeExtenderParam::values();
    ASSERT_EQ(re.size(), 16u);
    for (std::size_t i = 0; i < re.size(); ++i) {
        SCOPED_TRACE(i);
        const auto *b = rows[i];
        EXPECT_EQ(re[i]->name(), b->name());
        EXPECT_EQ(re[i]->getId(), b->getId());
        EXPECT_EQ(re[i]->getValueMask(), b->getValueMask());
        EXPECT_EQ(static_cast<const AccessByteParam *>(re[i])->access(),
                  static_cast<const AccessByteParam *>(b)->access());
    }
}

TEST(BatteryParametersTest, RequestPayloads)
{
    EXPECT_EQ(BatteryParam::DeepSleepTimeout.encode(true, std::vector<std::int64_t>{5}), hex("03800500"));
    EXPECT_EQ(BatteryParam::SNYearMonth.encode(false, std::vector<std::int64_t>{0, 0}), hex("05000000"));
    EXPECT_EQ(encodeExecute(BatteryParameter::NO_CHARGING, Value{true}), hex("10000100"));
    EXPECT_EQ(encodeExecute(BatteryParameter::NO_CHARGING, Value{false}), hex("10000000"));
    EXPECT_TRUE(BatteryParameter::RESET.encode(Value{}).empty()); // sent with the value 0 by the module
    EXPECT_EQ(encodeExecute(BatteryParameter::SEND_ALL_LOG_X, Value{std::int32_t{4464}}), hex("0c007011"));
    // A value the 16-bit field cannot carry is refused before anything is built.
    EXPECT_THROW(encodeExecute(BatteryParameter::SEND_ALL_LOG_X, Value{std::int32_t{70000}}), ParameterValueError);

    // The date goes low word first: 2023-11-14 22:13:20 UTC.
    checkWrite({"date",
                &BatteryParameter::BATTERY_DATE,
                Value{Date{1700000000000}},
                {{&BatteryParam::TimeStampLSB, {0xF100}}, {&BatteryParam::TimeStampMSB, {0x6553}}}});
    EXPECT_EQ(BatteryParam::TimeStampLSB.encode(true, std::vector<std::int64_t>{0xF100}), hex("018000f1"));
    EXPECT_EQ(BatteryParam::TimeStampMSB.encode(true, std::vector<std::int64_t>{0x6553}), hex("02805365"));
    checkWrite({"sleep timeout",
                &BatteryParameter::DEEP_SLEEP_TIMEOUT,
                Value{std::int32_t{5}},
                {{&BatteryParam::DeepSleepTimeout, {5}}}});
}

TEST(BatteryParametersTest, ValuesReadFromAnswers)
{
    using B = BatteryParam;
    using R = RangeExtenderParam;
    const Answers serial{{&B::OngoingNumLSB, {345}},
                         {&B::OngoingNumMSB, {0}},
                         {&B::ArticleNum, {12}},
                         {&B::SNCellOrigin, {65, 66}},
                         {&B::SNYearMonth, {23, 67}}};
    Answers partial = serial;
    partial.pop_back();
    const std::vector<ReadCase> cases{
        {"lock 1", &BatteryParameter::LOCK, {{&B::Lock, {1}}}, Value{true}},
        {"lock 2", &BatteryParameter::LOCK, {{&B::Lock, {2}}}, Value{false}},
        {"date",
         &BatteryParameter::BATTERY_DATE,
         {{&B::TimeStampLSB, {0x5E00}}, {&B::TimeStampMSB, {0x6000}}},
         Value{Date{1610636800000}}},
        {"date before 1970",
         &BatteryParameter::BATTERY_DATE,
         {{&B::TimeStampLSB, {0}}, {&B::TimeStampMSB, {0x8000}}},
         Value{Date{-2147483648LL * 1000}}},
        {"energy throughput times 100",
         &BatteryParameter::TOTAL_ENERGY_THROUGHPUT,
         {{&B::TotalEnergyThroughput, {1234}}},
         Value{123400.0}},
        {"discharge rate by 10",
         &BatteryParameter::DISCHARGE_RATE_EVOLUTION,
         {{&B::DischargeRateEvolution, {1234}}},
         Value{123.4}},
        {"capacity throughput",
         &BatteryParameter::TOTAL_CAPACITY_THROUGHPUT,
         {{&B::TotalCapacityThroughput, {77}}},
         Value{std::int32_t{77}}},
        {"serial", &BatteryParameter::SERIAL_NUMBER, serial, Value{QStringLiteral("23CAB00120000345")}},
        {"serial with a piece unanswered", &BatteryParameter::SERIAL_NUMBER, partial, Value{}},
        {"serial unprogrammed",
         &BatteryParameter::SERIAL_NUMBER,
         {{&B::OngoingNumLSB, {1}},
          {&B::OngoingNumMSB, {0}},
          {&B::ArticleNum, {1}},
          {&B::SNCellOrigin, {65, 66}},
          {&B::SNYearMonth, {255, 67}}},
         Value{QString()}},
        {"serial of eight-digit number and five-digit article",
         &BatteryParameter::SERIAL_NUMBER,
         {{&B::OngoingNumLSB, {10000000 & 0xFFFF}},
          {&B::OngoingNumMSB, {10000000 >> 16}},
          {&B::ArticleNum, {12345}},
          {&B::SNCellOrigin, {65, 66}},
          {&B::SNYearMonth, {23, 67}}},
         Value{QStringLiteral("23CAB123450000000")}},
        {"range extender serial",
         &RangeExtenderParameter::SERIAL_NUMBER,
         {{&R::OngoingNumLSB, {345}},
          {&R::OngoingNumMSB, {0}},
          {&R::ArticleNum, {12}},
          {&R::SNCellOrigin, {65, 66}},
          {&R::SNYearMonth, {23, 67}}},
         Value{QStringLiteral("23CAB00120000345")}},
        {"range extender date",
         &RangeExtenderParameter::DATE,
         {{&R::TimeStampLSB, {0x5E00}}, {&R::TimeStampMSB, {0x6000}}},
         Value{Date{1610636800000}}},
    };
    for (const auto &c : cases)
        checkRead(c);
    EXPECT_EQ(RangeExtenderParameter::LOCK.getParams(), std::vector<const Param *>{&R::Lock});
}

} // namespace
