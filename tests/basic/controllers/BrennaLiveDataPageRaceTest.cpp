// The Brenna live data page while three decoder threads refill the live-data record: every
// refresh shows one whole frame (copied under the record's lock), and a page that goes while
// frames keep coming is never called again. The page's refreshes come through Qt's event queue,
// whose locking Debian's Qt hides from ThreadSanitizer, so this suite checks the outcome of the
// overlap rather than running under it.
#include "basic/controllers/LiveDataController.h"

#include "basic/controllers/BrennaPageFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <atomic>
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

class BrennaLiveDataPageRaceTest : public BrennaPageFixture
{
protected:
    void TearDown() override
    {
        m_page.reset();
        m_view.reset();
        BrennaPageFixture::TearDown();
    }
    // Three decoders refill the record until told to stop, each about as often as the unit
    // streams in a burst (the UI thread must keep up with the posted refreshes).
    void startDecoders()
    {
        for (int t = 0; t < 3; ++t)
            m_decoders.emplace_back([this, t] {
                for (int k = t; !m_stop.load(); k += 3) {
                    m_torvel->getLiveData().store(frameOf(k % 100000));
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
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
    std::vector<std::thread> m_decoders;
};

TEST_F(BrennaLiveDataPageRaceTest, EveryRefreshShowsOneWholeFrame)
{
    startUnit();
    m_page = openPage<LiveDataController>(m_view, Role::VELKO_SUPERUSER);
    // The three decoders refill the record in bursts of a few frames, a burst for each round of
    // the page's loop below: their stores overlap the refreshes, and a UI thread slower than the
    // decoders (a loaded machine, a sanitizer build) still works off every refresh they post.
    const auto rounds = std::make_shared<std::atomic<int>>(0);
    for (int t = 0; t < 3; ++t)
        m_decoders.emplace_back([this, t, rounds] {
            int seen = -1;
            for (int k = t; !m_stop.load();) {
                if (rounds->load() == seen) {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                    continue;
                }
                seen = rounds->load();
                for (int burst = 0; burst < 4 && !m_stop.load(); ++burst, k += 3) {
                    m_torvel->getLiveData().store(frameOf(k % 100000));
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            }
        });
    const auto number = [this](const char* label) {
        return m_page->valueLabel(QLatin1String(label))->text().section(QLatin1Char(' '), 0, 0);
    };
    int refreshes = 0;
    for (int round = 0; round < 400; ++round, ++*rounds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const QString logic = number("lblVoltageLogicProperty");
        if (logic.isEmpty())
            continue;
        ++refreshes;
        ASSERT_EQ(number("lblVoltagePowerProperty"), logic);
        ASSERT_EQ(number("lblCurrentMotorProperty"), logic);
        ASSERT_EQ(number("lblRpmsMotorProperty"), logic);
        ASSERT_EQ(m_page->valueLabel(QStringLiteral("lblTicksProperty"))->text(), logic);
    }
    stopDecoders();
    EXPECT_GT(refreshes, 0);
}

TEST_F(BrennaLiveDataPageRaceTest, APageThatGoesWhileFramesComeIsNotCalledAgain)
{
    startUnit();
    startDecoders();
    for (int i = 0; i < 20; ++i) {
        m_page = openPage<LiveDataController>(m_view, Role::BASIC);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_page.reset(); // detaches while a delivery may run on a decoder thread
        m_view.reset();
    }
    stopDecoders();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_torvel->getLiveData().snapshot().ticks.has_value(), true);
}

} // namespace
} // namespace gantrel::test
