// The configuration write sequence under concurrent use: SET VALUES pressed from several threads
// at once runs one sequence at a time and refuses the rest, and the owner going away in the
// middle of a run's wait ends the run promptly. No Qt event queue is involved.
#include "basic/controllers/quorra/QorConfigurationPageFixture.h"

#include "basic/controllers/quorra/QorConfigurationWriteSequence.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace gantrel::test {
namespace {

using basic::controllers::QorConfigurationWriteSequence;
using Profile = core::helpers::riding_behaviour::QorCustomizationProfile;

struct Counts
{
    std::atomic<int> notConnected{0};
    std::atomic<int> refused{0};
    std::atomic<int> other{0};
};

QorConfigurationWriteSequence::Page countingPage(const std::shared_ptr<Counts>& counts)
{
    QorConfigurationWriteSequence::Page page;
    page.error = [counts](const QString& line) {
        if (line == QLatin1String("Motor is not connected"))
            ++counts->notConnected;
        else if (line != QLatin1String("Display is not connected"))
            ++counts->other;
    };
    page.message = [counts](const QString& line) {
        if (line == QLatin1String("Write already in progress"))
            ++counts->refused;
    };
    page.motorInvalid = page.displayInvalid = [](const QString&) {};
    page.motorWritten = page.displayWritten = [](const QorConfigurationWriteSequence::Parameters&) {};
    return page;
}

using QorConfigurationWriteThreadTest = QorConfigurationPageFixture;

TEST_F(QorConfigurationWriteThreadTest, StartsFromManyThreadsRunOneSequenceAtATime)
{
    QorConfigurationWriteSequence::Latch latch;
    auto counts = std::make_shared<Counts>();
    std::atomic<int> accepted{0};
    {
        QorConfigurationWriteSequence sequence(latch, countingPage(counts));
        constexpr int kThreads = 6;
        constexpr int kRounds = 30;
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                for (int r = 0; r < kRounds; ++r) {
                    start.arrive_and_wait();
                    if (sequence.start({}))
                        ++accepted;
                }
            });
        for (auto& t : threads)
            t.join();
        ASSERT_TRUE(eventually([&] { return !sequence.running(); }));
        EXPECT_EQ(accepted + counts->refused, kThreads * kRounds);
        EXPECT_GE(accepted.load(), 1);
    }
    // Every accepted run went through the motor block once.
    EXPECT_EQ(counts->notConnected.load(), accepted.load());
    EXPECT_EQ(counts->other.load(), 0);
}

TEST_F(QorConfigurationWriteThreadTest, TheOwnerGoingAwayEndsARunInItsWait)
{
    buildBike(25.0, 36, 2.0, Display::ControlType::RING);
    QorConfigurationWriteSequence::Latch latch;
    auto counts = std::make_shared<Counts>();
    auto sequence = std::make_unique<QorConfigurationWriteSequence>(latch, countingPage(counts));
    QorConfigurationWriteSequence::Timings timings;
    timings.afterWrite = std::chrono::minutes(5);
    sequence->setTimings(timings);
    std::atomic<int> uploads{0};
    sequence->setUpload([&uploads](const QString&, const QString&) { return ++uploads, true; });
    sequence->setRunAsync([](std::function<void()> task) { task(); });

    QorConfigurationWriteSequence::Request request;
    request.motor = m_system->getMotor();
    request.display = m_system->getDisplay();
    request.inputs.role = AuthRoles::BASIC;
    request.inputs.support = Profile::FACTORY_DEFAULT().getSettings();
    request.motorFieldsValid = request.controlValid = true;
    ASSERT_TRUE(sequence->start(request));
    const std::uint32_t uuidPiece = MP::PROFILE_UUID.getParams()[0]->getId();
    ASSERT_TRUE(eventually([&] {
        for (const auto& r : m_simMotor->requestsFor(uuidPiece))
            if (r.write)
                return true;
        return false;
    }));

    // The run now sleeps before its read-back; the owner leaves.
    const auto before = std::chrono::steady_clock::now();
    sequence.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::minutes(1));
    EXPECT_EQ(uploads.load(), 0); // an interrupted run reports nothing
    for (const auto& r : m_simDisplay->requests())
        EXPECT_FALSE(r.write) << r.id;  // the display block never ran
    EXPECT_EQ(counts->other.load(), 0); // and prints no failure
}

} // namespace
} // namespace gantrel::test
