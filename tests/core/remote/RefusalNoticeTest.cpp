// When refusals are told: at most once a period, each answer counting what was held back since
// the last, the console once for each run of refusals.
#include "core/remote/RefusalNotice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using gantrel::core::remote::RefusalNotice;
using namespace std::chrono_literals;

namespace {

struct Step
{
    enum Kind { REFUSE, DUE, REARM } kind;
    std::chrono::milliseconds at;
    std::size_t count = 0;             // refused (REFUSE)
    std::optional<std::size_t> told{}; // what is told then; nothing: held back
    bool console = false;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
};

class RefusalNoticeTest : public ::testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(RefusalNoticeTest, TellsAtMostOnceAPeriodWithTheCountSinceTheLast)
{
    RefusalNotice notice;
    const RefusalNotice::Clock::time_point start{100s};
    int n = 0;
    for (const Step& step : GetParam().steps) {
        ++n;
        const auto now = start + step.at;
        std::optional<RefusalNotice::Told> told;
        switch (step.kind) {
        case Step::REFUSE:
            told = notice.refused(step.count, now);
            break;
        case Step::DUE:
            told = notice.takeDue(now);
            break;
        case Step::REARM:
            notice.rearm();
            continue;
        }
        ASSERT_EQ(told.has_value(), step.told.has_value()) << "step " << n;
        if (told) {
            EXPECT_EQ(told->count, *step.told) << "step " << n;
            EXPECT_EQ(told->console, step.console) << "step " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalNoticeTest,
    ::testing::Values(Case{"FirstAtOnceThenHeldUntilThePeriodIsOver",
                           {{Step::REFUSE, 0ms, 3, 3, true},
                            {Step::REFUSE, 10ms, 2},
                            {Step::REFUSE, 999ms, 1},
                            {Step::DUE, 999ms},
                            {Step::DUE, 1000ms, 0, 3},
                            {Step::DUE, 1500ms}}},
                      Case{"ARefusalAfterThePeriodIsToldAtOnceWithThoseHeldBack",
                           {{Step::REFUSE, 0ms, 1, 1, true}, {Step::REFUSE, 500ms, 4}, {Step::REFUSE, 1200ms, 1, 5}}},
                      Case{"TheConsoleHearsAgainOnlyAfterARearm",
                           {{Step::REFUSE, 0ms, 1, 1, true},
                            {Step::REFUSE, 5s, 1, 1},
                            {Step::REARM, 5200ms},
                            {Step::REFUSE, 5500ms, 2},
                            {Step::DUE, 6s, 0, 2, true}}},
                      Case{"ARefusalHeldBackBeforeARearmBelongsToTheOldRun",
                           {{Step::REFUSE, 0ms, 1, 1, true},
                            {Step::REFUSE, 100ms, 1},
                            {Step::REARM, 200ms},
                            {Step::DUE, 1000ms, 0, 1},
                            {Step::REFUSE, 2500ms, 1, 1, true}}},
                      Case{"NothingRefusedTellsNothing", {{Step::REFUSE, 0ms, 0}, {Step::DUE, 5s}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RefusalNoticeDueTest, IsDueOnlyWhileRefusalsAreHeldBack)
{
    RefusalNotice notice;
    const RefusalNotice::Clock::time_point start{100s};
    EXPECT_FALSE(notice.nextDue());
    ASSERT_TRUE(notice.refused(1, start));
    EXPECT_FALSE(notice.nextDue());
    EXPECT_FALSE(notice.refused(1, start + 300ms));
    EXPECT_EQ(notice.nextDue(), start + RefusalNotice::PERIOD);
    ASSERT_TRUE(notice.takeDue(start + RefusalNotice::PERIOD));
    EXPECT_FALSE(notice.nextDue());
}
