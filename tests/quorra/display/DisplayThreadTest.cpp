// The display's records under overlapping frames: status frames decoded on several dispatcher
// threads at once while other threads read the record, the remote fields and the keys' values,
// and a production-data read runs; every reader sees a whole record, and the last one stored is
// one that was sent.
#include "../battery/ModuleOnBike.h"

#include "support/quorra/SimulatedDisplay.h"

#include "quorra/display/Display.h"
#include "quorra/display/DisplayProperty.h"

#include <QByteArray>

#include <atomic>
#include <thread>
#include <vector>

namespace gantrel::test::quorra {
namespace {

using gantrel::quorra::display::Display;
using gantrel::quorra::display::DisplayProperty;
using gantrel::quorra::display::DisplayStatus;

class DisplayThreadTest : public ModuleOnBike<Display, SimulatedDisplay>
{
};

TEST_F(DisplayThreadTest, OverlappingStatusFramesLeaveAWholeRecord)
{
    build(nullptr);
    Published<DisplayStatus> published;
    collect(DisplayProperty::STATUS(), published);
    const std::vector<std::vector<std::uint8_t>> frames{{0x01, 0x85, 0x84, 0x00, 0x78, 0x00, 0xE4, 0x0C},
                                                        {0x00, 0x80, 0x00, 0x81, 0x10, 0x00, 0x20, 0x00},
                                                        {0x01, 0x91, 0xFC, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int s = 0; s < 2; ++s)
        threads.emplace_back([&, s] {
            for (int i = 0; i < 150; ++i)
                m_sim->sendFrame(SimulatedDisplay::CANID::DispStatus, frames[(i + s) % frames.size()]);
        });
    threads.emplace_back([&] {
        while (!done) {
            if (const auto status = m_module->getDisplayStatus()) {
                (void)status->toString();
            }
            (void)m_module->getControlType();
            (void)m_module->getControlMapping();
        }
    });
    threads.emplace_back([&] { m_module->readProductionData(); });
    for (std::size_t i = 0; i < threads.size(); ++i)
        if (i != 2)
            threads[i].join();
    ASSERT_TRUE(eventually([&] { return published.size() >= 300; }));
    done = true;
    threads[2].join();

    const auto last = m_module->getDisplayStatus();
    ASSERT_NE(last, nullptr);
    bool sent = false;
    for (const auto &f : frames)
        sent = sent || *last == DisplayStatus(f, static_cast<std::int64_t>(m_module->getRawFWVersion()));
    EXPECT_TRUE(sent);
    EXPECT_EQ(m_module->getControlType(), Display::ControlType::ROAD);
}

} // namespace
} // namespace gantrel::test::quorra
