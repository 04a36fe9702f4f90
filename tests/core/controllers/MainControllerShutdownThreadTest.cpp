// The main window's end while its device systems report from their own threads: each family
// follows its system's connection, the systems keep reporting while the controller goes, and no
// report reaches what is left of the controller. A report that did is a downcast of a
// half-destroyed object, which UBSan reports (the ASan/UBSan pass) in nearly every run.
#include "TestMainControllers.h"

#include "arvion/torvel/Torvel.h"
#include "core/controllers/kovanta/KovantaMainDuties.h"
#include "kovanta/KovantaSystem.h"
#include "quorra/QorSystem.h"

#include "support/core/ShellFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace gantrel::core::controllers {
namespace {

using test::PlainMainController;

class MainControllerShutdownThreadTest : public gantrel::test::ShellFixture
{
};

TEST_F(MainControllerShutdownThreadTest, SystemsReportingWhileTheControllerGoesReachNothingOfIt)
{
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        auto main = std::make_unique<PlainMainController>();
        main->brenna().watchSystem();
        main->quorra().watchSystem();
        ASSERT_NE(main->duty<KovantaMainDuties>(), nullptr);
        main->duty<KovantaMainDuties>()->watchSystem();
        const std::vector<std::shared_ptr<utility::Observable>> systems = {
            main->root<gantrel::arvion::torvel::Torvel>(), main->root<gantrel::quorra::QorSystem>(),
            main->root<gantrel::kovanta::KovantaSystem>()};
        EXPECT_EQ(main->observedCount(), systems.size());

        std::atomic<bool> stop{false};
        std::atomic<int> started{0};
        std::vector<std::thread> reporters;
        for (const auto& system : systems) {
            reporters.emplace_back([&stop, &started, system] {
                started.fetch_add(1);
                while (!stop.load())
                    system->fireChanged();
            });
        }
        while (started.load() < static_cast<int>(reporters.size()))
            std::this_thread::yield();
        main.reset();
        stop.store(true);
        for (auto& t : reporters)
            t.join();
        // The reports queued to the UI thread before the end find no controller there.
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace gantrel::core::controllers
