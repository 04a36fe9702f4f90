// The Torvel update windows while their updaters report from other threads: a transfer thread
// feeding a progress listener and a thread making the updater fire "changed" run on while the
// window goes; nothing reaches the gone window, and the listener the updater still holds only
// goes quiet.
#include "core/CoreViews.h"
#include "core/ViewLoader.h"
#include "core/controllers/BatteryFirmwareUpdateController.h"
#include "core/controllers/FirmwareUpdateController.h"
#include "core/controllers/ProgressBarListener.h"
#include "support/core/ShellFixture.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace gantrel::core::controllers {
namespace {

using process::BatteryFWUpdate::BatteryFWUpdater;
using process::FWUpdate::FWUpdater;

class TorvelUpdateWindowThreadTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        CoreViews::registerAll(m_loader);
    }

    // Reports from two threads while the UI thread loads and destroys the window `rounds`
    // times; `fire` makes the updater fire "changed".
    template <class Window>
    void raceWith(const std::function<std::unique_ptr<Window>()>& make, const QString& view,
                  const std::function<void()>& fire, int rounds)
    {
        for (int round = 0; round < rounds; ++round) {
            auto window = make();
            std::unique_ptr<QWidget> root(m_loader.load(view, window.get(), helpers::MessageBundle::parse("", "en")));
            window->onLayOut();
            std::shared_ptr<ProgressBarListener> listener(window->flashNotifier());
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
            root.reset();
            // The threads go on reporting into the gone window.
            transfer.join();
            changes.join();
            QCoreApplication::processEvents();
            listener->updateProgress(1.0);
        }
    }

    ViewLoader m_loader;
};

TEST_F(TorvelUpdateWindowThreadTest, UnitWindowGoesWhileTheUpdaterReports)
{
    FWUpdater::Settings settings;
    settings.torvel = [] { return std::shared_ptr<arvion::torvel::Torvel>(); };
    auto updater = std::make_shared<FWUpdater>(settings);
    raceWith<FirmwareUpdateController>(
        [&] { return std::make_unique<FirmwareUpdateController>(QList<std::shared_ptr<helpers::Action>>{}, updater); },
        FirmwareUpdateController::VIEW, [&] { updater->stop(); }, 20);
}

TEST_F(TorvelUpdateWindowThreadTest, BatteryWindowGoesWhileTheUpdaterReports)
{
    BatteryFWUpdater::Settings settings;
    settings.torvel = [] { return std::shared_ptr<arvion::torvel::Torvel>(); };
    auto updater = std::make_shared<BatteryFWUpdater>(settings);
    raceWith<BatteryFirmwareUpdateController>(
        [&] { return std::make_unique<BatteryFirmwareUpdateController>(QList<std::shared_ptr<helpers::Action>>{}, updater); },
        BatteryFirmwareUpdateController::VIEW, [&] {
            updater->start(QByteArray(), nullptr);
            updater->cancel();
        },
        20);
}

} // namespace
} // namespace gantrel::core::controllers
