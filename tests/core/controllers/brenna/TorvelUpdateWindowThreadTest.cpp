// The Torvel update windows while their updaters report from other threads: a progress report
// and a "changed" from another thread reach the window's bar and pane; then a transfer thread
// feeding the progress listener and a thread making the updater fire "changed" run on while the
// window goes; nothing reaches the gone window, and the listener the updater still holds only
// goes quiet.
#include "core/CoreViews.h"
#include "core/ViewLoader.h"
#include "core/controllers/brenna/BatteryFirmwareUpdateController.h"
#include "core/controllers/brenna/FirmwareUpdateController.h"
#include "core/controllers/ProgressBarListener.h"
#include "support/core/ShellFixture.h"
#include "support/utility/Eventually.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace gantrel::core::controllers {
namespace {

using process::BatteryFWUpdate::BatteryFWUpdater;
using process::FWUpdate::FWUpdater;

// An updater that tells how many listeners it holds.
template <class Updater>
class CountedUpdater : public Updater
{
public:
    using Updater::Updater;
    std::size_t listeners() { return this->changeSupport().listenerCount(); }
};

class TorvelUpdateWindowThreadTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        CoreViews::registerAll(m_loader);
    }

    // What a round checks while its window is there: the window shows the pane of `before`; a
    // progress report and `fireOnce` from another thread then bring the bar and the pane `after`.
    // `idle`: the updater has no run going on, so that `fireOnce` ends in a known state.
    template <class State>
    struct Delivery
    {
        State before;
        std::function<bool()> idle;
        std::function<void()> fireOnce;
        const char* after;
    };

    // Each round: the deliveries above, then reports from two threads while the UI thread
    // destroys the window; `fire` makes the updater fire "changed".
    template <class Window>
    void raceWith(const std::function<std::unique_ptr<Window>()>& make, const QString& view,
                  const Delivery<typename Window::State>& delivery, const std::function<void()>& fire, int rounds)
    {
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            auto window = make();
            std::unique_ptr<QWidget> root(m_loader.load(view, window.get(), helpers::MessageBundle::parse("", "en")));
            window->onLayOut();
            std::shared_ptr<ProgressBarListener> listener(window->flashNotifier());
            QPointer<QProgressBar> bar = root->findChild<QProgressBar*>(QStringLiteral("flashing"));
            ASSERT_NE(bar, nullptr);
            const auto pane = [&] { return window->frontPane() ? window->frontPane()->objectName() : QString(); };

            ASSERT_TRUE(gantrel::test::eventually(delivery.idle));
            window->handleUpdateState(delivery.before);
            ASSERT_NE(pane(), QLatin1String(delivery.after));
            std::thread([&] {
                listener->updateProgress(0.37);
                delivery.fireOnce();
            }).join();
            const int reported = static_cast<int>(0.37 * bar->maximum() + 0.5);
            ASSERT_TRUE(gantrel::test::eventually([&] {
                return bar->value() == reported && pane() == QLatin1String(delivery.after);
            })) << "bar "
                << bar->value() << " of " << bar->maximum() << ", pane " << pane().toStdString();

            // A bounded number of reports, so that a slow UI thread never piles up a flood.
            std::thread transfer([&] {
                for (int i = 0; i < 5000; ++i)
                    listener->updateProgress((i % 101) / 100.0);
            });
            std::thread changes([&] {
                for (int i = 0; i < 500; ++i)
                    fire();
            });
            for (int spin = 0; spin < 20; ++spin)
                QCoreApplication::processEvents();
            window.reset();
            // The threads go on reporting into the gone window; its view stays, and its bar
            // shows none of it.
            const int shown = bar->value();
            transfer.join();
            changes.join();
            QCoreApplication::processEvents();
            // Both pass the listener's throttle; 555 of 1000 is on no step the transfer reports.
            listener->updateProgress(0.0);
            listener->updateProgress(0.555);
            QCoreApplication::processEvents();
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->value(), shown) << "a report reached the gone window";
            root.reset();
        }
    }

    // Opens the window on its own top-level view, lets a thread fire the updater's "changed"
    // while the UI thread closes it, and checks that the updater holds no listener afterwards.
    template <class Window, class Updater>
    void closeWhileFiring(const std::shared_ptr<CountedUpdater<Updater>>& updater, const QString& view)
    {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            Window window(QList<std::shared_ptr<helpers::Action>>{}, updater);
            std::unique_ptr<QWidget> root(m_loader.load(view, &window, helpers::MessageBundle::parse("", "en")));
            root->show();
            window.onLayOut();
            ASSERT_GT(updater->listeners(), 0u);
            std::atomic<bool> stop{false};
            std::thread changes([&] {
                while (!stop.load())
                    updater->fireChanged();
            });
            for (int spin = 0; spin < 5; ++spin)
                QCoreApplication::processEvents();
            EXPECT_TRUE(root->close());
            EXPECT_EQ(updater->listeners(), 0u) << "the closed window still listens";
            EXPECT_EQ(window.observedCount(), 0u);
            stop.store(true);
            changes.join();
            QCoreApplication::processEvents();
            root.reset();
        }
    }

    ViewLoader m_loader;
};

TEST_F(TorvelUpdateWindowThreadTest, ClosedWindowsLeaveNoListenerOnTheirUpdater)
{
    FWUpdater::Settings unitSettings;
    unitSettings.torvel = [] { return std::shared_ptr<arvion::torvel::Torvel>(); };
    closeWhileFiring<FirmwareUpdateController>(std::make_shared<CountedUpdater<FWUpdater>>(unitSettings),
                                               FirmwareUpdateController::VIEW);
    BatteryFWUpdater::Settings batterySettings;
    batterySettings.torvel = [] { return std::shared_ptr<arvion::torvel::Torvel>(); };
    closeWhileFiring<BatteryFirmwareUpdateController>(
        std::make_shared<CountedUpdater<BatteryFWUpdater>>(batterySettings), BatteryFirmwareUpdateController::VIEW);
}

TEST_F(TorvelUpdateWindowThreadTest, UnitWindowGoesWhileTheUpdaterReports)
{
    FWUpdater::Settings settings;
    settings.torvel = [] { return std::shared_ptr<arvion::torvel::Torvel>(); };
    auto updater = std::make_shared<FWUpdater>(settings);
    // stop() fires nothing while the updater is already idle.
    const auto fire = [&] {
        updater->stop();
        updater->fireChanged();
    };
    raceWith<FirmwareUpdateController>(
        [&] { return std::make_unique<FirmwareUpdateController>(QList<std::shared_ptr<helpers::Action>>{}, updater); },
        FirmwareUpdateController::VIEW,
        {FWUpdater::State::FLASHING, [&] { return !updater->isBusy(); }, fire, "startContainer"}, fire, 20);
}

TEST_F(TorvelUpdateWindowThreadTest, BatteryWindowGoesWhileTheUpdaterReports)
{
    BatteryFWUpdater::Settings settings;
    settings.torvel = [] { return std::shared_ptr<arvion::torvel::Torvel>(); };
    auto updater = std::make_shared<BatteryFWUpdater>(settings);
    raceWith<BatteryFirmwareUpdateController>(
        [&] {
            return std::make_unique<BatteryFirmwareUpdateController>(QList<std::shared_ptr<helpers::Action>>{}, updater);
        },
        BatteryFirmwareUpdateController::VIEW,
        {BatteryFWUpdater::State::SENDING_FIRMWARE, [&] { return !updater->isBusy(); },
         [&] {
             // Without a run: EXITED_BY_USER, and "changed" even when it was that already.
             updater->cancel();
             updater->fireChanged();
         },
         "failContainer"},
        [&] {
            updater->start(QByteArray(), nullptr);
            updater->cancel();
        },
        20);
}

} // namespace
} // namespace gantrel::core::controllers
