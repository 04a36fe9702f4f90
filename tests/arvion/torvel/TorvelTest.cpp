// The Torvel model's status and records: "changed" on every connect and disconnect, the wait
// for the bootloader device, and the emptying of the records before a read-out.
#include "arvion/torvel/Torvel.h"
#include "utility/PropertyChangeListener.h"
#include "utility/WorkerThread.h"

#include "arvion/torvel/TorvelFrames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using gantrel::arvion::torvel::Torvel;
using namespace std::chrono_literals;

namespace {

TEST(TorvelTest, TheModelFiresChangedWithEveryConnectAndDisconnect)
{
    Torvel model;
    std::atomic<int> changes{0};
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction(
        [&](const gantrel::utility::PropertyChangeEvent&) { ++changes; });
    model.addPropertyChangeListener(listener);
    EXPECT_FALSE(model.isConnected());
    model.getStatus().setBrainUSBConnected(true, 2.21);
    EXPECT_TRUE(model.isConnected());
    EXPECT_DOUBLE_EQ(model.getStatus().getSoftwareVersion(), 2.21);
    model.getStatus().setBrainUSBConnected(false, 0.0);
    EXPECT_FALSE(model.isConnected());
    EXPECT_DOUBLE_EQ(model.getStatus().getSoftwareVersion(), 0.0);
    EXPECT_EQ(changes.load(), 2);
    // The bootloader flag fires once per change (a unit left in its bootloader is shown),
    // never for the same value again.
    model.getStatus().setBootloaderUSBConnected(true);
    EXPECT_EQ(changes.load(), 3);
    model.getStatus().setBootloaderUSBConnected(true);
    EXPECT_EQ(changes.load(), 3);
    model.getStatus().setBootloaderUSBConnected(false);
    EXPECT_EQ(changes.load(), 4);
    model.removePropertyChangeListener(listener.get());
}

TEST(TorvelTest, TheBootloaderWaitEndsWhenTheDeviceIsReportedOrItsTimeIsUp)
{
    Torvel model;
    EXPECT_FALSE(model.getStatus().waitForBootloader(20ms));
    std::promise<bool> seen;
    gantrel::utility::WorkerThread waiter("BootWait", [&] { seen.set_value(model.getStatus().waitForBootloader(60s)); });
    auto result = seen.get_future();
    model.getStatus().setBootloaderUSBConnected(true);
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(result.get());

    // A stop of the waiting thread ends the wait too.
    model.getStatus().setBootloaderUSBConnected(false);
    std::promise<bool> stopped;
    gantrel::utility::WorkerThread second("BootWait",
                                          [&] { stopped.set_value(model.getStatus().waitForBootloader(60s)); });
    second.requestStop();
    auto outcome = stopped.get_future();
    ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(outcome.get());
}

TEST(TorvelTest, InitParametersEmptiesTheRecordsWithoutAnEvent)
{
    Torvel model;
    const QByteArray info = torveltest::toArray(torveltest::buildFrame(QStringLiteral("sysinfo minor=8 major=1")));
    const auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(info.constData()),
                                                     static_cast<std::size_t>(info.size()));
    ASSERT_TRUE(model.getSystemInfoData().decode(bytes));
    ASSERT_EQ(model.softwareVersion(), QStringLiteral("1.08"));
    gantrel::arvion::torvel::properties::Fault fault;
    fault.faultNumber = 1;
    fault.faultCount = 1;
    model.getFaultMemory().addFault(fault);
    std::atomic<int> changes{0};
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction(
        [&](const gantrel::utility::PropertyChangeEvent&) { ++changes; });
    model.getSystemInfoData().addPropertyChangeListener(listener);
    model.getFaultMemory().addPropertyChangeListener(listener);
    model.initParameters();
    EXPECT_FALSE(model.softwareVersion().has_value());
    EXPECT_TRUE(model.getFaultMemory().getFaultMemory().isEmpty());
    EXPECT_EQ(model.getFaultMemory().getNumberOfFaults(), 0);
    EXPECT_EQ(changes.load(), 0);
    model.getSystemInfoData().removePropertyChangeListener(listener.get());
    model.getFaultMemory().removePropertyChangeListener(listener.get());
}

} // namespace
