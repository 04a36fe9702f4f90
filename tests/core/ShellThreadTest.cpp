// Thread-heavy paths of the shell: notices and console lines from many threads, observers
// firing while controllers subscribe and unload, and the priority block under contention.
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/console/ConsolePanel.h"
#include "core/console/FXOutputConsole.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/MainController.h"
#include "support/utility/Eventually.h"
#include "utility/Observable.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace gantrel;

namespace {

// Puts several threads on the shell's shared objects at once and checks the totals after joining
// them. Notices and console lines cross to the UI thread through its event loop, so the test
// thread has to process events before it can count them. There is no fixture here: tests that
// depend on the application's static state reset it themselves.
class Quiet : public core::controllers::BaseController
{
public:
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return core::ViewLoader::VIEW_PREFIX + "Blank"; }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }
};

class Counter : public core::Notifiable
{
public:
    void notify(core::NotificationType, bool) override { ++count; }
    std::atomic<int> count{0};
};

class Model : public utility::Observable
{
};

} // namespace

TEST(ShellThreadTest, NoticesFromManyThreadsAllArriveOnTheUiThread)
{
    core::ServiceGantrelApp::resetForTesting();
    auto listener = std::make_shared<Counter>();
    core::ServiceGantrelApp::registerNotifiable(core::NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE, listener);
    std::vector<std::thread> threads;
    // 4 threads with 50 notices each make 200. The exact total shows that equal notices are
    // neither lost nor merged.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i)
                core::ServiceGantrelApp::notify(core::NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE, true);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(gantrel::test::eventuallyEquals([&] { return listener->count.load(); }, 200));
    core::ServiceGantrelApp::resetForTesting();
}

TEST(ShellThreadTest, ConsoleLinesFromManyThreads)
{
    core::console::FXOutputConsole console(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&console, t] {
            for (int i = 0; i < 100; ++i)
                console.printMessage(QString::number(t));
        });
    for (auto& t : threads)
        t.join();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    // 400 lines were printed but 200 are expected: the panel's log is capped. The count does not
    // say which lines remain.
    EXPECT_EQ(console.getConsoleNode()->logLines().size(), 200);
}

TEST(ShellThreadTest, FiringWhileSubscribingUnloadingAndDestroying)
{
    Model model;
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::thread firer([&] {
        while (!stop)
            model.fireChanged();
    });
    for (int round = 0; round < 200; ++round) {
        auto controller = std::make_unique<Quiet>();
        // The callback runs on the firing thread, so it touches only the atomic counter, which
        // outlives both the controller and that thread.
        controller->observe(model, [&] { ++calls; });
        // Odd rounds unload before the controller is destroyed; even rounds destroy it while still
        // subscribed. Either way must end the subscription while the model is firing.
        if (round % 2)
            controller->unLoad();
    }
    // Must come before the join, or the firing loop would never end.
    stop = true;
    firer.join();
    // The number of calls depends on timing and may be anything, so it is not checked; the test is
    // that all rounds finish without a crash or a deadlock.
    SUCCEED() << calls.load() << " calls";
}

TEST(ShellThreadTest, PriorityBlockHasOneHolder)
{
    core::ServiceGantrelApp::resetForTesting();
    class Main : public core::controllers::MainController
    {
    public:
        Main() : MainController(core::ServiceGantrelApp::shellServices()) {}
        PageList getPages(std::optional<core::auth::AuthRoles>, std::optional<ProductFamily>) const override
        {
            return {};
        }
        void initLogger() override {}
        void reload() override {}
        core::auth::User getLoggedInUser() const override { return {}; }
        void logout() override {}
        void updateFirmwareViaCAN() override {}
        void warnSessionExpired() override {}
        QString getPageTitle() const override { return {}; }
    };
    Main main;
    std::atomic<int> winners{0};
    // Only the addresses matter here, as eight distinct identities for the requests; the values
    // are never set or read.
    int holders[8];
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            if (main.requestPriorityBlock(&holders[t], true))
                ++winners;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(winners, 1);
    EXPECT_TRUE(main.isPriorityBlocking());
    // Releases for all eight, since the winner is not recorded. The seven calls from threads that
    // hold nothing must be harmless, and the block must be gone afterwards.
    for (int t = 0; t < 8; ++t)
        main.releasePriorityBlock(&holders[t]);
    EXPECT_FALSE(main.isPriorityBlocking());
    // Lets anything still queued for this thread run while the controller exists.
    QCoreApplication::processEvents();
}
