// The Brenna live data page while three decoder threads refill the live-data record: every
// refresh shows one whole frame (copied under the record's lock), and a page that goes while
// frames keep coming is never called again, also by a delivery that had already taken the
// page's listener when the page went.
#include "basic/controllers/brenna/LiveDataController.h"

#include "basic/controllers/BrennaPageFixture.h"
#include "support/utility/Eventually.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace gantrel::test {
namespace {

using basic::controllers::LiveDataController;
namespace props = ::gantrel::arvion::torvel::properties;

// A frame whose values all carry the same number.
props::LiveDataValues frameOf(int k)
{
    props::LiveDataValues v;
    v.voltageLogic = k;
    v.voltagePower = k;
    v.currentMotor = k;
    v.rpmsMotor = k;
    v.ticks = k;
    return v;
}

// A listener registered on the record ahead of the pages: once armed, it holds the delivery of
// a frame stored on the thread marked with holdHere() until let go. That delivery has already
// taken every listener registered when its frame came, the page's among them, and reaches the
// page's after this one.
class DeliveryHold : public ::gantrel::utility::PropertyChangeListener
{
public:
    void propertyChange(const ::gantrel::utility::PropertyChangeEvent&) override
    {
        std::unique_lock lock(m_mutex);
        if (std::this_thread::get_id() != m_thread)
            return;
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_letGo; });
    }
    // Before the thread to be marked starts.
    void arm()
    {
        std::lock_guard lock(m_mutex);
        m_thread = {};
        m_holding = false;
        m_letGo = false;
    }
    // On the thread whose next delivery is to be held.
    void holdHere()
    {
        std::lock_guard lock(m_mutex);
        m_thread = std::this_thread::get_id();
    }
    bool waitUntilHolding()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kEventuallyLimit, [this] { return m_holding; });
    }
    void letGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread::id m_thread;
    bool m_holding = false;
    bool m_letGo = false;
};

class BrennaLiveDataPageRaceTest : public BrennaPageFixture
{
protected:
    void TearDown() override
    {
        stopDecoders();
        m_page.reset();
        m_view.reset();
        BrennaPageFixture::TearDown();
    }
    // Three decoders refill the record, each about as often as the unit streams in a burst:
    // until told to stop, or `framesEach` frames each. Bursts that never end would outpace the
    // UI thread of a loaded or sanitizer build, whose refreshes then pile up without end.
    void startDecoders(int framesEach = -1)
    {
        m_decodersLeft = 3;
        for (int t = 0; t < 3; ++t)
            m_decoders.emplace_back([this, t, framesEach] {
                for (int n = 0, k = t; !m_stop.load() && n != framesEach; ++n, k += 3) {
                    m_torvel->getLiveData().store(frameOf(k % 100000));
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
                --m_decodersLeft;
            });
    }
    void stopDecoders()
    {
        m_stop = true;
        for (auto& d : m_decoders)
            d.join();
        m_decoders.clear();
    }

    std::shared_ptr<BrennaTestPage<LiveDataController>> m_page;
    std::unique_ptr<QWidget> m_view;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_decodersLeft{0};
    std::vector<std::thread> m_decoders;
};

TEST_F(BrennaLiveDataPageRaceTest, EveryRefreshShowsOneWholeFrame)
{
    startUnit();
    m_page = openPage<LiveDataController>(m_view, Role::VELKO_SUPERUSER);
    startDecoders(100);
    const auto number = [this](const char* label) {
        return m_page->valueLabel(QLatin1String(label))->text().section(QLatin1Char(' '), 0, 0);
    };
    int refreshes = 0;
    const auto deadline = std::chrono::steady_clock::now() + kEventuallyLimit;
    // Rounds while the decoders store and one after they have ended. Each round is bounded in
    // time: the refreshes posted meanwhile wait for the next one.
    for (bool last = false; !last;) {
        last = m_decodersLeft.load() == 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QString logic = number("lblVoltageLogicProperty");
        if (!logic.isEmpty()) {
            ++refreshes;
            ASSERT_EQ(number("lblVoltagePowerProperty"), logic);
            ASSERT_EQ(number("lblCurrentMotorProperty"), logic);
            ASSERT_EQ(number("lblRpmsMotorProperty"), logic);
            ASSERT_EQ(m_page->valueLabel(QStringLiteral("lblTicksProperty"))->text(), logic);
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    }
    stopDecoders();
    EXPECT_GT(refreshes, 0);
}

TEST_F(BrennaLiveDataPageRaceTest, APageThatGoesWhileFramesComeIsNotCalledAgain)
{
    startUnit();
    auto& record = m_torvel->getLiveData();
    const auto hold = std::make_shared<DeliveryHold>();
    record.addPropertyChangeListener(hold);
    startDecoders();
    for (int i = 0; i < 20; ++i) {
        m_page = openPage<LiveDataController>(m_view, Role::BASIC);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A frame whose delivery has taken the page's listener and waits just before it.
        hold->arm();
        std::thread held([&] {
            hold->holdHere();
            record.store(frameOf(i));
        });
        const bool holding = hold->waitUntilHolding();
        if (!holding) {
            hold->letGo();
            held.join();
        }
        ASSERT_TRUE(holding);
        // The page goes while that delivery, and the decoders' own, are under way: its end
        // waits for a call already inside it, and the held delivery, let go after the page is
        // gone, must not reach it (without the page's detach it calls into freed memory, which
        // the sanitizer builds report).
        m_page.reset();
        m_view.reset();
        hold->letGo();
        held.join();
    }
    stopDecoders();
    QCoreApplication::processEvents();
    EXPECT_EQ(record.snapshot().ticks.has_value(), true);
}

} // namespace
} // namespace gantrel::test
