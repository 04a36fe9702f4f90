// The diagnosis page's task context and fault collection on plain threads: the page's stop
// racing tasks that post, sleep and wait for live data (nothing is posted once the stop has
// returned, every wait ends), and a fault collection stopped while the unit's answers are still
// being decoded on the link's threads.
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelFrames.h"
#include "basic/controllers/brenna/DiagnosisTaskContext.h"
#include "basic/controllers/brenna/TorvelFaultCollection.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using gantrel::basic::controllers::DiagnosisTaskContext;
using gantrel::basic::controllers::TorvelFaultCollection;
using gantrel::test::arvion::SimulatedTorvelUnit;
using gantrel::test::arvion::TorvelOnSimulatedUnit;

QByteArray frame(const QString& command)
{
    return torveltest::toArray(torveltest::buildFrame(command));
}

// Repeats the race 20 times, since one round may miss the narrow moment in which a post overlaps
// the stop.
TEST(DiagnosisTaskContextThreadTest, NothingIsPostedOnceTheStopReturns)
{
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> stopReturned{false};
        std::atomic<int> late{0};
        std::atomic<int> posted{0};
        // Runs each task directly on the posting thread, so no event loop is needed. A call that
        // finds stopReturned set was posted after stop() had returned and counts as late.
        auto context = std::make_shared<DiagnosisTaskContext>([&](DiagnosisTaskContext::Task task) {
            if (stopReturned.load())
                ++late;
            ++posted;
            task();
        });
        std::vector<std::thread> tasks;
        for (int t = 0; t < 4; ++t)
            tasks.emplace_back([context, t] {
                while (!context->stopped()) {
                    context->post([] {});
                    // Threads 0 and 2 announce live frames while 1 and 3 wait up to 1 ms for a
                    // newer one, so the stop meets both sides of the wait.
                    if (t % 2 == 0)
                        context->liveFrameSeen();
                    else
                        (void)context->waitForLiveFrame(context->liveFrames(), 1ms);
                    context->setSnapshot(gantrel::arvion::torvel::properties::LiveDataValues{});
                    (void)context->snapshot();
                }
            });
        std::thread sleeper([context] { EXPECT_FALSE(context->sleepFor(60s)); });
        // The count passed is 2 to the power of 64 minus 2, which the frames of this test cannot
        // reach, so only the stop can end the wait early.
        std::thread waiter([context] { EXPECT_FALSE(context->waitForLiveFrame(~std::uint64_t{0} - 1, 60s)); });
        // A hundred posts show that the tasks are in full swing before the stop.
        while (posted.load() < 100)
            std::this_thread::yield();
        context->stop();
        // Set only after stop() is back, so posts that overlap the stop itself are not counted as
        // late.
        stopReturned.store(true);
        for (auto& t : tasks)
            t.join();
        sleeper.join();
        waiter.join();
        EXPECT_EQ(late.load(), 0);
    }
}

TEST(DiagnosisTaskContextThreadTest, FaultReadStoppedWhileAnswersArrive)
{
    gantrel::arvion::torvel::usb::USBCommunicator::Timings link;
    link.answer = 300ms;
    TorvelOnSimulatedUnit sim(2.21, link);
    auto& unit = sim.unit();
    // The unit announces 40 faults but sends 30, and the silence limit below is 60 s, so the read
    // can end neither by count nor soon by silence: the stop has to end it.
    unit.setAnswer(7, 10, frame(QStringLiteral("count n=40")));
    std::vector<SimulatedTorvelUnit::Reply> answers;
    for (int n = 1; n <= 30; ++n)
        answers.push_back(
            SimulatedTorvelUnit::answer(7, 1, frame(QStringLiteral("fault 2.21 number=%1 count=40 type=1").arg(n)),
                                        std::chrono::milliseconds(5 * n)));
    unit.setAnswers(7, 1, answers);

    auto context = std::make_shared<DiagnosisTaskContext>([](DiagnosisTaskContext::Task) {});
    TorvelFaultCollection::Timings timings;
    timings.poll = 5ms;
    timings.faultSilence = 60s;
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        const auto faults = TorvelFaultCollection::readFaults(sim.torvel(), *context, timings);
        EXPECT_LE(faults.size(), 30);
        ended = true;
    });
    // Answer n is delayed by 5 * n ms, so the third is due at 15 ms and the last at 150 ms;
    // stopping after three leaves many still on their way.
    while (sim.torvel().getFaultMemory().getFaultMemory().size() < 3)
        std::this_thread::yield();
    context->stop();
    reader.join();
    EXPECT_TRUE(ended.load());
    // Lets the remaining delayed answers go out before sim is destroyed at the end of the test.
    ASSERT_TRUE(unit.waitUntilSent(10s));
}

} // namespace
