// Races of both bootloader clients: a CAN flash while another thread rebinds the interface, and
// a DFU flash while the timer asks isConnected and the device is swapped and lost.
#include "connectivity/SerialDevice.h"
#include "quorra/bootloader/CanBootloaderFixture.h"
#include "quorra/display/NordicBootloader.h"
#include "support/quorra/SimulatedDfuPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace gantrel;
using namespace gantrel::test::quorra;
using gantrel::connectivity::SerialDevice;
using gantrel::connectivity::USBDeviceType;
using gantrel::quorra::display::NordicBootloader;

namespace {

class BootloaderThreadTest : public CanBootloaderFixture
{
};

TEST_F(BootloaderThreadTest, RebindingDuringACanFlashNeverCrashes)
{
    for (int round = 0; round < 3; ++round) {
        m_sim = std::make_unique<SimulatedBootloader>(m_end);
        m_client->setCAN(m_tool);
        const QByteArray image = randomImage(6 * 1024, static_cast<unsigned>(round));
        std::atomic<bool> done{false};
        std::atomic<int> result{-1};
        std::thread flasher([&] {
            result = flash(image) ? 1 : 0;
            done = true;
        });
        std::thread rebinder([&] {
            for (int i = 0; !done.load(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1 + round));
                m_client->setCAN(i % 2 == 0 ? nullptr : m_tool);
            }
        });
        flasher.join();
        rebinder.join();
        EXPECT_NE(result.load(), -1);
        if (result == 1) { // a flash that reports success has delivered the whole image
            EXPECT_EQ(m_sim->flashFrom(kAppBase), image);
        }
    }
}

TEST(DfuThreadTest, FlashWhileProbedSwappedAndLost)
{
    utility::OutputConsole::resetForTesting();
    utility::OutputConsole::init(std::make_shared<CapturingConsole>(false));
    const SerialDevice::Timings fast{std::chrono::milliseconds(0), std::chrono::milliseconds(0), 0,
                                     std::chrono::milliseconds(2)};
    SimulatedDfuPeer first;
    SimulatedDfuPeer second;
    auto a = std::make_shared<SerialDevice>(first.devicePath(), "A", USBDeviceType::QUORRA_HMI_BL, fast);
    auto b = std::make_shared<SerialDevice>(second.devicePath(), "B", USBDeviceType::QUORRA_HMI_BL, fast);
    NordicBootloader client(nullptr,
                            NordicBootloader::Timings{std::chrono::milliseconds(100), std::chrono::milliseconds(30)});
    client.handleDiscovered(a);

    std::atomic<bool> done{false};
    RecordingNotifier notifier;
    std::thread flasher([&] {
        client.flashFirmware(span(randomImage(40000)), span(randomImage(100)), notifier);
        done = true;
    });
    std::thread timer([&] {
        while (!done.load()) {
            client.isConnected();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread scanner([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        client.setSerialDevice(b);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client.handleLost(b);
        client.handleDiscovered(a);
        client.handleState(false);
    });
    flasher.join();
    timer.join();
    scanner.join();
    for (double p : notifier.progress())
        EXPECT_LE(p, 1.0);
    utility::OutputConsole::resetForTesting();
}

} // namespace
