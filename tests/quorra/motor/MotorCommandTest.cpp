// The commanded run of the motor against a simulated motor that deciphers its test frames: the
// preset writes, the frame pairs and their 30 ms pacing, updates while running, and the stop
// frames on every kind of end.
#include "MotorFixture.h"

#include <thread>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;

class MotorCommandTest : public MotorFixture
{
protected:
    std::vector<SimulatedMotor::TestFrame> controls() const
    {
        std::vector<SimulatedMotor::TestFrame> out;
        for (const auto &f : m_sim->testFrames())
            if (f.control)
                out.push_back(f);
        return out;
    }
    std::vector<SimulatedMotor::TestFrame> values() const
    {
        std::vector<SimulatedMotor::TestFrame> out;
        for (const auto &f : m_sim->testFrames())
            if (!f.control)
                out.push_back(f);
        return out;
    }
    std::vector<SimulatedMotor::TestFrame> stops() const
    {
        std::vector<SimulatedMotor::TestFrame> out;
        for (const auto &f : controls())
            if (f.second == 0)
                out.push_back(f);
        return out;
    }
    // Three stop frames (run flag 0) carrying the counter of the cycle after the last running
    // frame. Frames reach the simulated motor on the bus's dispatcher threads, so the check waits
    // for them and does not rely on their order of arrival.
    void expectStopFrames()
    {
        ASSERT_TRUE(eventually([&] { return stops().size() >= 3; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto s = stops();
        ASSERT_EQ(s.size(), 3u);
        std::int32_t lastRunning = -1;
        for (const auto &f : controls())
            if (f.second == 1)
                lastRunning = std::max(lastRunning, f.first);
        for (const auto &f : s)
            EXPECT_EQ(f.first, (lastRunning + 1) & 0xFFFF);
    }
    static long long msBetween(SimulatedMotor::Clock::time_point a, SimulatedMotor::Clock::time_point b)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
    }
};

TEST_F(MotorCommandTest, ARunSendsPresetsThenPacedFramePairsAndStopsExplicitly)
{
    build();
    m_sim->clearRecords();
    ASSERT_TRUE(m_motor->commandMotor(true, 100, 992, 600s, false));
    EXPECT_TRUE(m_motor->isCommandRunning());
    ASSERT_TRUE(eventually([&] { return controls().size() >= 5; }));

    // Three preset writes of 0, about 10 ms apart, before the first test frame.
    const auto presets = m_sim->requestsFor(157);
    ASSERT_EQ(presets.size(), 3u);
    for (const auto &p : presets) {
        EXPECT_TRUE(p.write);
        EXPECT_EQ(p.data[0] | (p.data[1] << 8), 0);
    }
    EXPECT_GE(msBetween(presets[0].at, presets[2].at), 15); // two 10 ms pauses
    EXPECT_LE(presets[2].at, m_sim->testFrames().front().at);

    const auto c = controls();
    const auto v = values();
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(c[i].first, static_cast<std::int32_t>(i));
        EXPECT_EQ(c[i].second, 1);
        EXPECT_EQ(v[i].first, 992);
        EXPECT_EQ(v[i].second, 100);
    }
    // Four 30 ms cycles, measured on arrival (delivery jitter of a few ms either way).
    EXPECT_GE(msBetween(c[0].at, c[4].at), 100);

    ASSERT_TRUE(m_motor->commandMotor(false, 0, 0, 0s, false));
    ASSERT_TRUE(eventually([&] { return !m_motor->isCommandRunning(); }));
    expectStopFrames();
}

TEST_F(MotorCommandTest, ASecondStartWhileRunningOnlyChangesTheValues)
{
    build();
    ASSERT_TRUE(m_motor->commandMotor(true, 100, 992, 600s, false));
    ASSERT_TRUE(eventually([&] { return controls().size() >= 2; }));
    ASSERT_TRUE(m_motor->commandMotor(true, 300, 1200, 600s, true));
    ASSERT_TRUE(eventually([&] { return !values().empty() && values().back().first == 1200; }));
    EXPECT_EQ(values().back().second, 300);
    // The preset now carries the rpm.
    const auto presets = m_sim->requestsFor(157);
    ASSERT_GE(presets.size(), 6u);
    EXPECT_EQ(presets.back().data[0] | (presets.back().data[1] << 8), 1200);
    // One worker: the counter runs on without starting again at 0.
    const auto c = controls();
    for (std::size_t i = 1; i < c.size(); ++i)
        EXPECT_EQ(c[i].first, c[i - 1].first + 1) << i;
    m_motor->commandMotor(false, 0, 0, 0s, false);
    ASSERT_TRUE(eventually([&] { return !m_motor->isCommandRunning(); }));
}

TEST_F(MotorCommandTest, EveryEndOfARunSendsTheStopFrames)
{
    struct Case
    {
        const char *name;
        std::chrono::milliseconds duration;
        std::function<void()> end;
    };
    const std::vector<Case> cases{
        {"end time", 120ms, [] {}},
        {"stop request", 600s, [this] { m_motor->commandMotor(false, 0, 0, 0s, false); }},
        {"stop flag without writes", 600s, [this] { m_motor->stopCommand(); }},
        {"leaving application mode", 600s, [this] { m_sim->module().setStatus(0x83); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build();
        m_sim->clearRecords();
        ASSERT_TRUE(m_motor->commandMotor(true, 100, 992, c.duration, false));
        ASSERT_TRUE(eventually([&] { return controls().size() >= 2; }));
        c.end();
        ASSERT_TRUE(eventually([&] { return !m_motor->isCommandRunning(); }));
        expectStopFrames();
        const auto s = stops();
        EXPECT_GE(msBetween(std::min(s[0].at, s[2].at), std::max(s[0].at, s[2].at)), 10); // two 10 ms pauses, less jitter
        drop();
    }
}

TEST_F(MotorCommandTest, StoppingAnIdleMotorWritesOnlyThePresets)
{
    build();
    m_sim->clearRecords();
    EXPECT_TRUE(m_motor->commandMotor(false, 100, 992, 600s, false));
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(m_sim->requestsFor(157).size(), 3u);
    EXPECT_TRUE(m_sim->testFrames().empty());
    EXPECT_FALSE(m_motor->isCommandRunning());
}

TEST_F(MotorCommandTest, NoRunStartsOutsideApplicationMode)
{
    build(SimulatedMotor::Options{.status = 0x83}, false);
    m_sim->clearRecords();
    EXPECT_FALSE(m_motor->commandMotor(true, 100, 992, 600s, false));
    std::this_thread::sleep_for(60ms);
    EXPECT_TRUE(m_sim->testFrames().empty());
    EXPECT_FALSE(m_motor->isCommandRunning());
}

} // namespace
} // namespace gantrel::test::quorra
