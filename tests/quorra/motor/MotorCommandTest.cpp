// The commanded run of the motor against a simulated motor that deciphers its test frames: the
// preset writes, the frame pairs and their 30 ms pacing, updates while running, and the stop
// frames on every kind of end.
#include "MotorFixture.h"
#include "support/quorra/SentRequests.h"

#include <algorithm>
#include <functional>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;

class MotorCommandTest : public MotorFixture
{
protected:
    // Control frames in the order of their counter: they reach the simulated motor on several
    // dispatcher threads, so their order of arrival may differ from the order they were sent.
    std::vector<SimulatedMotor::TestFrame> controls() const
    {
        std::vector<SimulatedMotor::TestFrame> out;
        for (const auto &f : m_sim->testFrames())
            if (f.control)
                out.push_back(f);
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        return out;
    }
    // When the tool wrote the frames that match, from the mark on (the tool end records write
    // times, so pacing checks do not depend on how late a frame is delivered).
    std::vector<SimulatedMotor::Clock::time_point>
    sentAt(const std::function<bool(const gantrel::quorra::QorCANMessage &)> &match) const
    {
        const auto frames = m_bike->toolEnd()->writtenFrames();
        const auto times = m_bike->toolEnd()->writeTimes();
        std::vector<SimulatedMotor::Clock::time_point> out;
        for (std::size_t i = m_mark; i < frames.size(); ++i) {
            const gantrel::quorra::QorCANMessage message(frames[i]);
            if (message.valid() && match(message))
                out.push_back(times[i]);
        }
        return out;
    }
    std::vector<SimulatedMotor::Clock::time_point> controlsSent() const
    {
        return sentAt([](const auto &m) { return m.canId() == CANID::MotorTestCtrl_auth; });
    }
    // Requests for the rpm preset (parameter 157).
    std::vector<SimulatedMotor::Clock::time_point> presetsSent() const
    {
        return motorRequestsSent(*m_bike->toolEnd(), 157, m_mark);
    }
    void mark() { m_mark = m_bike->toolEnd()->writtenFrames().size(); }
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
    // frame, once the run has ended. Frames reach the simulated motor on the bus's dispatcher
    // threads, so the check waits for them (and for every frame on its way) and does not rely on
    // their order of arrival.
    void expectStopFrames()
    {
        ASSERT_TRUE(eventually([&] { return stops().size() >= 3; }));
        ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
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

    std::size_t m_mark = 0;
};

TEST_F(MotorCommandTest, ARunSendsPresetsThenPacedFramePairsAndStopsExplicitly)
{
    build();
    m_sim->clearRecords();
    mark();
    ASSERT_TRUE(m_motor->commandMotor(true, 100, 992, 600s, false));
    EXPECT_TRUE(m_motor->isCommandRunning());
    // Each cycle sends a control frame and a value frame; both halves of five cycles are there.
    ASSERT_TRUE(eventually([&] { return controls().size() >= 5 && values().size() >= 5; }));

    // Three preset writes of 0, about 10 ms apart, before the first test frame.
    const auto presets = m_sim->requestsFor(157);
    ASSERT_EQ(presets.size(), 3u);
    for (const auto &p : presets) {
        EXPECT_TRUE(p.write);
        EXPECT_EQ(p.data[0] | (p.data[1] << 8), 0);
    }
    const auto presetTimes = presetsSent();
    const auto controlTimes = controlsSent();
    ASSERT_EQ(presetTimes.size(), 3u);
    ASSERT_GE(controlTimes.size(), 5u);
    EXPECT_GE(msBetween(presetTimes[0], presetTimes[2]), 15); // two 10 ms pauses
    EXPECT_LE(presetTimes[2], controlTimes.front());

    const auto c = controls();
    const auto v = values();
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(c[i].first, static_cast<std::int32_t>(i));
        EXPECT_EQ(c[i].second, 1);
        EXPECT_EQ(v[i].first, 992);
        EXPECT_EQ(v[i].second, 100);
    }
    // Four 30 ms cycles between the first and the fifth control frame sent.
    EXPECT_GE(msBetween(controlTimes[0], controlTimes[4]), 100);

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

// Commands in quick succession replace values the worker has not sent yet; a caller that waits
// for each to go out gets every one of them onto the bus.
TEST_F(MotorCommandTest, EachUpdateAwaitedGoesOutBeforeTheNextReplacesIt)
{
    build();
    EXPECT_TRUE(m_motor->awaitValuesSent(0ms)); // no run: nothing to wait for
    Motor::CommandTimings quick;
    quick.presetPause = 0ms; // updates far apart less than one cycle
    m_motor->setCommandTimings(quick);
    m_sim->clearRecords();
    std::vector<std::int32_t> commanded;
    for (std::int32_t rpm = 2300; rpm <= 2400; rpm += 10) {
        ASSERT_TRUE(m_motor->commandMotor(true, 300, rpm, 600s, false));
        ASSERT_TRUE(m_motor->awaitValuesSent(5s)) << rpm;
        commanded.push_back(rpm);
    }
    m_motor->commandMotor(false, 0, 0, 0s, false);
    ASSERT_TRUE(eventually([&] { return !m_motor->isCommandRunning(); }));
    ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
    std::vector<std::int32_t> sent;
    for (const auto &f : values())
        if (f.second == 300)
            sent.push_back(f.first);
    std::sort(sent.begin(), sent.end());
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    EXPECT_EQ(sent, commanded);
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
        mark();
        ASSERT_TRUE(m_motor->commandMotor(true, 100, 992, c.duration, false));
        ASSERT_TRUE(eventually([&] { return controls().size() >= 2; }));
        c.end();
        ASSERT_TRUE(eventually([&] { return !m_motor->isCommandRunning(); }));
        expectStopFrames();
        // The stop frames are the last three control frames sent, two 10 ms pauses apart.
        const auto sent = controlsSent();
        ASSERT_GE(sent.size(), 3u);
        EXPECT_GE(msBetween(sent[sent.size() - 3], sent.back()), 15);
        drop();
    }
}

TEST_F(MotorCommandTest, StoppingAnIdleMotorWritesOnlyThePresets)
{
    build();
    m_sim->clearRecords();
    // The presets are written before the call returns; no run starts, so once the bus has
    // delivered what was sent, nothing else comes.
    EXPECT_TRUE(m_motor->commandMotor(false, 100, 992, 600s, false));
    ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
    EXPECT_EQ(m_sim->requestsFor(157).size(), 3u);
    EXPECT_TRUE(m_sim->testFrames().empty());
    EXPECT_FALSE(m_motor->isCommandRunning());
}

TEST_F(MotorCommandTest, NoRunStartsOutsideApplicationMode)
{
    build(SimulatedMotor::Options{.status = 0x83}, false);
    m_sim->clearRecords();
    EXPECT_FALSE(m_motor->commandMotor(true, 100, 992, 600s, false));
    ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
    EXPECT_TRUE(m_sim->testFrames().empty());
    EXPECT_TRUE(m_sim->requestsFor(157).empty());
    EXPECT_FALSE(m_motor->isCommandRunning());
}

} // namespace
} // namespace gantrel::test::quorra
