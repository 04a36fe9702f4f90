// The Brenna process base: the Torvel unit's model taken from the Brenna context when the
// process is made, and the start of the unit's live data from a step (its answer awaited, a
// stop honoured before and while it waits).
#include "core/process/brenna/BreProcessBase.h"

#include "arvion/torvel/Torvel.h"
#include "core/process/FunctionStep.h"
#include "core/process/brenna/BrennaProcessContext.h"
#include "support/utility/Eventually.h"
#include "utility/ThisThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace gantrel::core::process {
namespace {

using ::gantrel::test::eventually;
using Status = ProcessStep::STEP_STATUS;

// A Brenna process of one step that runs the given action; its end hooks are recorded.
class OneStepProcess : public BreProcessBase
{
public:
    explicit OneStepProcess(std::function<void(BreProcessBase&)> action = {})
        : BreProcessBase(nullptr), m_action(std::move(action))
    {
        setQuiet(true);
    }
    ~OneStepProcess() override { shutDown(); }

    std::vector<QString> hooks() const
    {
        std::lock_guard lock(m_mutex);
        return m_hooks;
    }
    bool waitForEnd() const
    {
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, std::chrono::seconds(10), [&] { return !m_hooks.empty(); });
    }

protected:
    std::vector<std::unique_ptr<ProcessStep>> createSteps() override
    {
        std::vector<std::unique_ptr<ProcessStep>> steps;
        steps.push_back(std::make_unique<FunctionStep>(1, QStringLiteral("A"), [this] {
            if (m_action)
                m_action(*this);
        }));
        return steps;
    }
    void log(const QString&, LOG_LEVEL) override {}
    void onCreate() override {}
    void onDestroy() override {}
    void onFail() override { end(QStringLiteral("fail")); }
    void onInterrupted() override { end(QStringLiteral("interrupted")); }
    void onSuccess() override { end(QStringLiteral("success")); }

private:
    void end(const QString& hook)
    {
        std::lock_guard lock(m_mutex);
        m_hooks.push_back(hook);
        m_ended.notify_all();
    }

    std::function<void(BreProcessBase&)> m_action;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_ended;
    std::vector<QString> m_hooks;
};

class BreProcessBaseTest : public ::testing::Test
{
protected:
    void TearDown() override { BrennaProcessContext::resetForTesting(); }
};

TEST_F(BreProcessBaseTest, TheConstructionTakesTheUnitOfTheBrennaContext)
{
    EXPECT_EQ(ProcessBase::create<OneStepProcess>()->getTorvel(), nullptr);

    auto torvel = std::make_shared<arvion::torvel::Torvel>();
    BrennaProcessContext::Providers providers;
    providers.torvel = [torvel] { return torvel; };
    BrennaProcessContext::install(providers);
    auto process = ProcessBase::create<OneStepProcess>();
    BrennaProcessContext::resetForTesting();
    EXPECT_EQ(process->getTorvel(), torvel);
}

TEST_F(BreProcessBaseTest, LiveDataStartWaitsForTheUnitsAnswer)
{
    auto process = ProcessBase::create<OneStepProcess>();
    EXPECT_FALSE(process->startLiveData()); // no unit model offers it

    QString requester;
    BrennaProcessContext::Providers providers;
    providers.startTorvelLiveData = [&requester](const QString& who) {
        requester = who;
        return std::async(std::launch::async, [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        });
    };
    BrennaProcessContext::install(providers);
    EXPECT_TRUE(process->startLiveData());
    EXPECT_FALSE(requester.isEmpty());

    providers.startTorvelLiveData = [](const QString&) {
        std::promise<bool> failed;
        failed.set_exception(std::make_exception_ptr(std::runtime_error("USB request failed")));
        return failed.get_future();
    };
    BrennaProcessContext::install(providers);
    EXPECT_FALSE(process->startLiveData());

    // An unanswered request ends with the stop of the waiting step.
    auto never = std::make_shared<std::promise<bool>>();
    providers.startTorvelLiveData = [never](const QString&) { return never->get_future(); };
    BrennaProcessContext::install(providers);
    auto liveProcess = ProcessBase::create<OneStepProcess>([](BreProcessBase& p) { p.startLiveData(); });
    ASSERT_TRUE(liveProcess->startProcess(false));
    ASSERT_TRUE(eventually([&] { return liveProcess->getSteps()[0]->getStatus() == Status::ONGOING; }));
    liveProcess->stopProcess();
    ASSERT_TRUE(liveProcess->waitForEnd());
    EXPECT_EQ(liveProcess->hooks(), std::vector<QString>{"interrupted"});
}

TEST_F(BreProcessBaseTest, AStepStoppedBeforeItsLiveDataStartSendsNone)
{
    // The window's close stops the run and then ends the unit's live data: a step that gets to
    // its start only after the stop must not turn the live data on again behind that end.
    std::atomic<int> starts{0};
    BrennaProcessContext::Providers providers;
    providers.startTorvelLiveData = [&starts](const QString&) {
        ++starts;
        std::promise<bool> answered;
        answered.set_value(true);
        return answered.get_future();
    };
    BrennaProcessContext::install(providers);
    auto process = ProcessBase::create<OneStepProcess>([](BreProcessBase& p) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!utility::ThisThread::isInterrupted() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        p.startLiveData();
    });
    ASSERT_TRUE(process->startProcess(false));
    ASSERT_TRUE(eventually([&] { return process->getSteps()[0]->getStatus() == Status::ONGOING; }));
    process->stopProcess();
    ASSERT_TRUE(process->waitForEnd());
    EXPECT_EQ(starts.load(), 0);
    EXPECT_EQ(process->hooks(), std::vector<QString>{"interrupted"});
}

} // namespace
} // namespace gantrel::core::process
