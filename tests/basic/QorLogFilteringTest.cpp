// The event-log page's list logic: event-code keys, event names, UTC dates, the editor's
// range and date inputs, and the filter pass over hand-built records.
#include "basic/controllers/quorra/QorLogFiltering.h"
#include "core/ServiceGantrelApp.h"
#include "core/helpers/filter_utility/BooleanSignalFilter.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/filter_utility/NumberSignalFilter.h"
#include "quorra/eventlog/FlagsSignal.h"
#include "quorra/eventlog/LogVersion.h"
#include "support/basic/LogRecords.h"
#include "support/core/ShellFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace gantrel;
using basic::controllers::QorLogFiltering;
using core::helpers::filter_utility::BooleanSignalFilter;
using core::helpers::filter_utility::MultiChoiceFilter;
using core::helpers::filter_utility::NumberSignalFilter;
using core::helpers::filter_utility::SignalValue;
using quorra::eventlog::Log;
using test::logrecords::record;
using F = QorLogFiltering;

namespace {

QStringList codesOf(const QList<Log>& logs)
{
    QStringList out;
    for (const auto& l : logs)
        out << l.getEvent().getCode();
    return out;
}

class QorLogFilteringTest : public test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        core::ServiceGantrelApp::setup(core::GantrelVariant::BASIC, core::auth::AuthRoles::BASIC);
    }
};

} // namespace

TEST(QorLogFilteringCodesTest, EventCodeKeysCoverTheFourFlagTables)
{
    const QStringList& codes = F::allEventCodes();
    ASSERT_EQ(codes.size(), 170);
    EXPECT_EQ(codes.mid(0, 2), QStringList({"6XX100", "6XX101"}));
    EXPECT_EQ(codes.mid(168), QStringList({"6XX563", "6XX564"}));
    EXPECT_EQ(codes.filter(QRegularExpression("^6XX4")).size(), 0);
    EXPECT_EQ(codes.filter(QRegularExpression("^6XX1")).size(), 65);
    EXPECT_EQ(codes.filter(QRegularExpression("^6XX2")).size(), 15);
    EXPECT_EQ(codes.filter(QRegularExpression("^6XX3")).size(), 25);
    EXPECT_EQ(codes.indexOf("6XX214"), 79);
    EXPECT_EQ(F::eventCodeKey("615687"), "6XX687");
    EXPECT_EQ(F::signalMap().size(), 45u);
    EXPECT_EQ(F::allFilterNames().size(), 53);
}

TEST_F(QorLogFilteringTest, EventNamesFallBackToTheFlagThenUnknown)
{
    const struct
    {
        const char* code;
        const char* name;
    } cases[] = {
        {"611101", "Speed sensor not detected"}, // bundle text, whatever the motor type
        {"600101", "Speed sensor not detected"},
        {"604510", "NotUsed01"},       // display flag without a text: its constant
        {"600700", "ComponentOnline"}, // rear extender online: the generic flag
        {"601199", "Unknown Event"},   // beyond the motor table
        {"600905", "Unknown Event"},   // a role without a table
    };
    for (const auto& c : cases)
        EXPECT_EQ(F::eventName(quorra::Event(QString::fromLatin1(c.code))), c.name) << c.code;
}

TEST(QorLogFilteringDateTest, DatesAreUtcWhateverTheLocalZone)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    // 2024-02-01 13:05:09.007 UTC
    EXPECT_EQ(F::formatDate(1706792709007LL), "01/02/2024 13:05:09:007");
    // The editor reads its dates in UTC too (the list's zone); order does not matter.
    const auto a = F::dateRange("Date", "01.02.2024 13:05:09", "01.02.2024 12:00:00");
    const auto b = F::dateRange("Date", "01.02.2024 12:00:00", "01.02.2024 13:05:09");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getDescription(), b->getDescription());
    EXPECT_EQ(a->getDescription(), "1706788800000 <= Date <= 1706792709000");
    EXPECT_EQ(F::dateRange("Date", "", "01.02.2024 12:00:00"), nullptr);
    EXPECT_EQ(F::dateRange("Date", "no date", "01.02.2024 12:00:00"), nullptr);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(QorLogFilteringInputTest, NumberRangesFollowTheSignalsBounds)
{
    // BattSoC reads one unsigned byte: 0..255.
    const struct
    {
        const char* lo;
        const char* hi;
        bool valid;
    } cases[] = {{"0", "255", true}, {"-1", "10", false},  {"10", "256", false}, {"20", "10", false},
                 {"7", "7", true},   {"abc", "10", false}, {"", "10", false},    {"1.5", "10", false}};
    for (const auto& c : cases)
        EXPECT_EQ(F::integerRange("BattSoC", c.lo, c.hi) != nullptr, c.valid) << c.lo << ".." << c.hi;
    const auto r = F::realRange("BattHighestCellTemp", "12.5", "40");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getDescription(), "12.5 <= BattHighestCellTemp <= 40.0");
    EXPECT_EQ(F::realRange("BattHighestCellTemp", "nan", "40"), nullptr);
    EXPECT_EQ(F::integerRange("BattHighestCellTemp", "1", "2"), nullptr); // not an integer signal
}

TEST(QorLogFilteringPassTest, FiltersCombineWithAndAndKeepReadOrder)
{
    // Motor flag 26 logs MotorSpeed in its fifth slot.
    const QList<Log> records{
        record(0x601100, 1000, 0, true),                       // 0 motor online
        record(0x615100, 1000, 1, false),                      // 1 another motor type
        record(0x615101, 1000, 2, true),                       // 2
        record(0x601126, 2000, 0, true, {0, 0, 0, 0, 9, 0}),   // 3 speed 9
        record(0x601126, 2000, 1, true, {0, 0, 0, 0, 10, 0}),  // 4 speed 10
        record(0x601126, 2000, 2, false, {0, 0, 0, 0, 15, 0}), // 5 speed 15
        record(0x601126, 2000, 3, true, {0, 0, 0, 0, 20, 0}),  // 6 speed 20
        record(0x601126, 2000, 4, true, {0, 0, 0, 0, 21, 0}),  // 7 speed 21
        record(0x602305, 3000, 5, true),                       // 8 battery
        record(0x601114, 3000, 6, false),                      // 9 motor, critical
    };
    const auto multi = [](const QString& name, QList<SignalValue> values) {
        return std::make_shared<MultiChoiceFilter>(name, std::move(values));
    };
    const auto range = [](const QString& name, SignalValue lo, SignalValue hi) {
        return std::make_shared<NumberSignalFilter>(name, lo, hi);
    };
    const std::int64_t t = 2000LL * 1000 + 2; // record 5's millisecond
    const struct
    {
        const char* what;
        std::vector<F::FilterPtr> filters;
        QList<int> shown;
    } cases[] = {
        {"code key", {multi("EventCode", {"6XX100"})}, {0, 1}},
        {"same millisecond", {range("Date", t, t)}, {5}},
        {"one millisecond out", {range("Date", t + 1, t + 2)}, {6, 7}},
        {"state false", {std::make_shared<BooleanSignalFilter>("State", false)}, {1, 5, 9}},
        {"integer signal 10..20", {range("MotorSpeed", 10, 20)}, {4, 5, 6}},
        {"severity and role",
         {multi("Severity", {F::severityValue(quorra::Event(QStringLiteral("601114")).getEventSeverity())}),
          multi("DeviceRole", {F::roleValue(quorra::DeviceRole::MOTOR)})},
         {9}},
        {"empty choice", {multi("DeviceType", {})}, {}},
        {"unknown signal", {range("NoSuchSignal", 0, 1)}, {}},
    };
    for (const auto& c : cases) {
        F::FilterMap map;
        for (const auto& f : c.filters)
            map.put(f->getName(), f);
        QStringList expected;
        for (int i : c.shown)
            expected << records[i].getEvent().getCode();
        const QList<Log> out = F::apply(records, map);
        EXPECT_EQ(codesOf(out), expected) << c.what;
        if (c.shown.size() > 1) { // read order kept
            EXPECT_EQ(out.first().getDate(), records[c.shown.first()].getDate()) << c.what;
        }
    }
    EXPECT_EQ(F::apply(records, std::nullopt).size(), records.size());
    EXPECT_EQ(F::apply(records, F::FilterMap{}).size(), records.size());
}

TEST(QorLogFilteringPassTest, AFlagFilterPassesARecordWithAnyChosenFlagSet)
{
    const Log log = record(0x603318, 1000, 0, true, {0x03, 0, 0, 0, 0, 0});
    const auto telemetry = log.getTelemetry();
    const auto* flags = std::get_if<std::vector<quorra::eventlog::SignalConstant>>(telemetry.find("BattStatusFlags0"));
    ASSERT_TRUE(flags);
    ASSERT_FALSE(flags->empty());
    const auto all = quorra::eventlog::FlagsSignal::of(quorra::eventlog::FlagsSignal::Id::BattStatusFlags0).allValues();
    const quorra::eventlog::SignalConstant* unset = nullptr;
    for (const auto& c : all)
        if (std::find(flags->begin(), flags->end(), c) == flags->end())
            unset = &c;
    ASSERT_TRUE(unset);
    const auto filterOf = [](QList<SignalValue> values) {
        F::FilterMap map;
        map.put("BattStatusFlags0", std::make_shared<MultiChoiceFilter>("BattStatusFlags0", std::move(values)));
        return map;
    };
    EXPECT_EQ(F::apply({log}, filterOf({F::signalConstantValue(flags->front())})).size(), 1);
    EXPECT_EQ(F::apply({log}, filterOf({F::signalConstantValue(*unset), F::signalConstantValue(flags->front())})).size(),
              1);
    EXPECT_EQ(F::apply({log}, filterOf({F::signalConstantValue(*unset)})).size(), 0);
}
