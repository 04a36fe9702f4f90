// The event-log page's read overlapping what other threads do: connectivity publications from
// a foreign thread while sectors arrive, clicks during the read, and the page going away in
// the middle of a read (the read is cancelled and joined, nothing reaches the dead page).
#include "basic/controllers/quorra/QorLogMemoryController.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "quorra/battery/ModuleOnBike.h"
#include "quorra/display/Display.h"
#include "quorra/eventlog/LogReader.h"
#include "support/basic/LogRecords.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedEventLog.h"

#include <QApplication>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using ::gantrel::basic::controllers::QorLogMemoryController;
using core::auth::AuthRoles;
using gantrel::quorra::display::Display;

class TestPage : public QorLogMemoryController
{
public:
    void attach(std::shared_ptr<Display> display)
    {
        m_display = std::move(display);
        m_role = AuthRoles::VELKO_SERVICE;
    }
    // With `patient`, the reader waits longer for a sector than the simulated log may hold one
    // back, so only a cancel ends its wait early.
    bool patient = false;

protected:
    std::unique_ptr<gantrel::quorra::eventlog::LogReader> makeReader(std::shared_ptr<connectivity::CANif> can) override
    {
        if (!patient)
            return QorLogMemoryController::makeReader(std::move(can));
        gantrel::quorra::eventlog::LogReader::Timings timings;
        timings.sectorStartTimeout = 2 * kEventuallyLimit;
        timings.sectorEndTimeout = 2 * kEventuallyLimit;
        return std::make_unique<gantrel::quorra::eventlog::LogReader>(std::move(can), timings);
    }
};

class QorLogMemoryReadTest : public ModuleOnBike<Display, SimulatedDisplay>
{
protected:
    void SetUp() override
    {
        ModuleOnBike::SetUp();
        core::ServiceGantrelApp::resetForTesting();
        core::ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::VELKO_SERVICE);
        SimulatedEventLog::Options o;
        o.oldest = 0;
        o.newest = 7;
        for (int s = 0; s < 8; ++s) {
            std::vector<std::vector<std::uint8_t>> records;
            for (int i = 0; i < 20; ++i)
                records.push_back(logrecords::recordBytes(0x601101, 1706792700 + s * 100 + i, i, true));
            o.sectors[s] = logrecords::sectorImage(records);
        }
        o.lateDelay = std::chrono::milliseconds(5);
        o.afterSector = [this](std::uint16_t sector) {
            if (m_afterSector)
                m_afterSector(sector);
        };
        build(nullptr, SimulatedDisplay::Options{.fwVersion = 0x02060100});
        m_simLog = &m_bike->add<SimulatedEventLog>(std::move(o));
        core::ViewLoader loader;
        QorLogMemoryController::registerPage(loader);
        m_view.reset(loader.load(QorLogMemoryController::VIEW, nullptr, core::ServiceGantrelApp::getCoreBundle()));
        m_page = std::make_unique<TestPage>();
        m_page->attach(m_module);
        m_page->bindView(m_view.get());
        m_page->onLoad();
        m_page->onLayOut();
    }
    void TearDown() override
    {
        m_page.reset();
        QCoreApplication::processEvents();
        m_view.reset();
        ModuleOnBike::TearDown();
        core::ServiceGantrelApp::resetForTesting();
    }

    // Set before a read starts; runs on the simulated log's sender thread after each sector.
    std::function<void(std::uint16_t)> m_afterSector;
    SimulatedEventLog *m_simLog = nullptr;
    std::unique_ptr<QWidget> m_view;
    std::unique_ptr<TestPage> m_page;
};

} // namespace

TEST_F(QorLogMemoryReadTest, PublicationsAndClicksDuringAReadEndInOneFullList)
{
    m_page->btnReadLogsClick();
    ASSERT_TRUE(m_page->isReading());
    std::atomic<bool> stop{false};
    std::thread publisher([&] {
        while (!stop.load()) {
            m_module->dispatchProperty(m_module->getConnectivityProperty(), gantrel::quorra::ModuleState::APP_CONNECTED);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int i = 0; i < 20 && m_page->isReading(); ++i) {
        m_page->btnReadLogsClick(); // ignored while reading
        m_page->updateButtons();
        QTest::qWait(5);
    }
    stop = true;
    publisher.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->isReading(); }, 20000));
    m_page->waitForRead();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Publications clear the list, the read's end replaces it whole: never a partial mix.
    const auto n = m_page->inData().size();
    EXPECT_TRUE(n == 0 || n == 160) << n;
    // A quiet read afterwards lists every record once.
    m_page->btnReadLogsClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->isReading(); }, 20000));
    m_page->waitForRead();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_page->inData().size(), 160);
}

TEST_F(QorLogMemoryReadTest, ThePageGoingAwayCancelsItsRead)
{
    // The simulated log stops after the first sector until the page is gone, so the read is
    // still waiting for the next one when the page goes. Without a cancel, the page's end would
    // wait for the whole read (the log goes on after its hold, the reader waits longer than
    // that) and all eight sectors would be asked for.
    // The hold lives as long as the log's sender may still be in it, not with this body.
    struct Hold
    {
        std::mutex mutex;
        std::condition_variable released;
        bool pageGone = false;
        std::atomic<int> sectorsSent{0};
    };
    const auto hold = std::make_shared<Hold>();
    m_afterSector = [hold](std::uint16_t) {
        if (hold->sectorsSent.fetch_add(1) > 0)
            return; // only the first sector is held back
        std::unique_lock lock(hold->mutex);
        hold->released.wait_for(lock, kEventuallyLimit, [&] { return hold->pageGone; });
    };
    m_page->patient = true;
    m_page->btnReadLogsClick();
    ASSERT_TRUE(m_page->isReading());
    ASSERT_TRUE(eventually([&] { return hold->sectorsSent.load() >= 1; }));

    m_page.reset(); // cancels and joins the read
    {
        std::lock_guard lock(hold->mutex);
        hold->pageGone = true;
    }
    hold->released.notify_all();
    // The read's requests were written before the page's end returned; once they have
    // arrived, the count is final.
    ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
    EXPECT_LT(m_simLog->requestCount(2), 8);
    QCoreApplication::processEvents(); // anything the read posted runs against no page
}

} // namespace gantrel::test::quorra
