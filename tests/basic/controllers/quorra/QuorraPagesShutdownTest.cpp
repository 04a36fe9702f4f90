// The Quorra pages that follow the system's connection go while the system reports from its own
// threads: no report reaches what is left of a page. A report that did is a downcast of a
// half-destroyed page, which UBSan reports (the ASan/UBSan pass).
// Not a ThreadSanitizer suite: the reports cross to the UI thread through Qt's event queue,
// whose locking Debian's Qt hides from the sanitizer.
#include "basic/controllers/quorra/QorLiveDataController.h"
#include "basic/controllers/quorra/QorProductInformationDataController.h"
#include "basic/controllers/quorra/QorTSCalibrationController.h"

#include "connectivity/CANManager.h"
#include "quorra/QorSystem.h"
#include "support/core/ShellFixture.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace gantrel::test {
namespace {

namespace gq = ::gantrel::quorra;
using basic::controllers::QorLiveDataController;
using basic::controllers::QorProductInformationDataController;
using basic::controllers::QorTSCalibrationController;

// Each page with the Quorra system handed in as the main controller would, following it as the
// page does when it is shown.
class LiveDataPage : public QorLiveDataController
{
public:
    void follow(const std::shared_ptr<gq::QorSystem>& system, std::unique_ptr<QWidget>&)
    {
        m_qorSystem = system;
        onLoad();
    }
};

class CalibrationPage : public QorTSCalibrationController
{
public:
    void follow(const std::shared_ptr<gq::QorSystem>& system, std::unique_ptr<QWidget>&)
    {
        m_qorSystem = system;
        onLoad();
    }
};

class OverviewPage : public QorProductInformationDataController
{
public:
    // Its view is the caller's, and goes after the page, as in the window.
    void follow(const std::shared_ptr<gq::QorSystem>& system, std::unique_ptr<QWidget>& view)
    {
        m_qorSystem = system;
        view.reset(buildView());
        bindView(view.get());
        onLayOut();
    }
};

class QuorraPagesShutdownTest : public ShellFixture
{
};

struct PageCase
{
    const char* name;
    std::function<std::shared_ptr<core::controllers::BaseController>(const std::shared_ptr<gq::QorSystem>&,
                                                                     std::unique_ptr<QWidget>&)>
        open;
};

template <class P>
std::shared_ptr<core::controllers::BaseController> opened(const std::shared_ptr<gq::QorSystem>& system,
                                                          std::unique_ptr<QWidget>& view)
{
    auto page = std::make_shared<P>();
    page->follow(system, view);
    return page;
}

TEST_F(QuorraPagesShutdownTest, APageGoingWhileTheSystemReportsReceivesNoReport)
{
    connectivity::CANManager manager{connectivity::CANManager::Dependencies{}};
    const auto system = std::make_shared<gq::QorSystem>(gq::QorSystem::Options{false, &manager, {}, {}});
    const PageCase cases[] = {
        {"live data", opened<LiveDataPage>},
        {"calibration", opened<CalibrationPage>},
        {"overview", opened<OverviewPage>},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 30; ++round) {
            std::unique_ptr<QWidget> view;
            auto page = c.open(system, view);
            EXPECT_EQ(page->observedCount(), 1u);
            std::atomic<bool> stop{false};
            std::atomic<int> started{0};
            std::vector<std::thread> reporters;
            for (int i = 0; i < 2; ++i)
                reporters.emplace_back([&] {
                    started.fetch_add(1);
                    while (!stop.load())
                        system->fireChanged();
                });
            while (started.load() < 2)
                std::this_thread::yield();
            page.reset();
            stop.store(true);
            for (auto& t : reporters)
                t.join();
            view.reset();
            QCoreApplication::processEvents();
        }
    }
}

} // namespace
} // namespace gantrel::test
