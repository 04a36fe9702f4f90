/*
 * Runs a DeviceManager against a fake USB bus and checks what its consumers are told, how
 * registration copes with several threads, and how the process-wide instance is swapped. A test
 * changes the bus, the scanner thread notices it and calls the consumers, and the test thread
 * waits for the matching text in an Events consumer. The manager holds references to objects on
 * the test's stack, so the bus is declared before the manager and consumers have to be removed
 * before they are destroyed.
 */
#include "connectivity/DeviceManager.h"
#include "connectivity/USBDeviceConsumer.h"

#include "support/connectivity/FakeUsbBus.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace gantrel::connectivity;
using namespace std::chrono_literals;
using gantrel::test::FakeUsbBus;

namespace {

class Events : public USBDeviceConsumer
{
public:
    void handleDiscovered(USBDeviceType, const usb::UsbDevicePtr& device) override
    {
        add("found " + device->getUniqueDeviceId());
    }
    void handleLost(USBDeviceType, const usb::UsbDevicePtr& device) override
    {
        add("lost " + device->getUniqueDeviceId());
    }
    bool waitFor(const std::string& event, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_mutex);
        // The predicate searches the whole history, so an event that arrived before this call is
        // found at once. The result is false only when the timeout passes without it.
        return m_changed.wait_for(lock, timeout,
                                  [&] { return std::find(m_events.begin(), m_events.end(), event) != m_events.end(); });
    }

private:
    void add(std::string event)
    {
        {
            // The inner scope releases the mutex before the notification, so a woken waiter can
            // take it straight away.
            std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
        }
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// The two exception types share only std::exception as a base, so the scanner has to survive more
// than one kind of error.
class Thrower : public USBDeviceConsumer
{
public:
    void handleDiscovered(USBDeviceType, const usb::UsbDevicePtr&) override { throw std::runtime_error("broken"); }
    void handleLost(USBDeviceType, const usb::UsbDevicePtr&) override { throw std::logic_error("broken"); }
};

DeviceManager::Dependencies fastDependencies(FakeUsbBus& bus)
{
    DeviceManager::Dependencies deps;
    // The bus is captured by reference and must outlive every manager built from these
    // dependencies.
    deps.enumerateUsb = [&bus] { return bus.enumerate(); };
    deps.platform = usb::PlatformEnum::WINDOWS;
    deps.timings = {10ms, 2ms, 1ms, 1ms};
    return deps;
}

} // namespace

TEST(DeviceManagerThreadTest, TheScannerThreadOutlivesAThrowingConsumerAndAFailedEnumeration)
{
    FakeUsbBus bus;
    DeviceManager scanner(fastDependencies(bus));
    Thrower thrower;
    Events events;
    scanner.addUSBDeviceConsumer(&thrower, {USBDeviceType::PEAK_USB});
    scanner.addUSBDeviceConsumer(&events, {USBDeviceType::PEAK_USB});

    ::testing::internal::CaptureStderr();
    bus.plug(FakeUsbBus::device("/a", 0x0C72, 0x000C));
    ASSERT_TRUE(events.waitFor("found /a"));
    // Armed before the unplug, so the loss of /a can only be seen by an enumeration that comes
    // after the failed one.
    bus.failNextEnumeration();
    bus.unplug("/a");
    ASSERT_TRUE(events.waitFor("lost /a"));
    bus.plug(FakeUsbBus::device("/b", 0x0C72, 0x000C));
    EXPECT_TRUE(events.waitFor("found /b"));
    scanner.removeConsumer(&thrower);
    scanner.removeConsumer(&events);
    ::testing::internal::GetCapturedStderr();
}

TEST(DeviceManagerThreadTest, ConsumersComeAndGoWhileTheScannerRuns)
{
    FakeUsbBus bus;
    for (int i = 0; i < 5; ++i)
        bus.plug(FakeUsbBus::device("/d" + std::to_string(i), 0x0BFD, 0x0106));
    DeviceManager scanner(fastDependencies(bus));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each add and remove 50 consumers, 200 in all, while the scanner is
        // delivering. The short sleep gives it time to reach a consumer that is about to go.
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                auto consumer = std::make_unique<Events>();
                scanner.addUSBDeviceConsumer(consumer.get(), {USBDeviceType::KVASER_USB});
                std::this_thread::sleep_for(1ms);
                // After removal the consumer may be destroyed at once.
                scanner.removeConsumer(consumer.get());
            }
        });
    }
    Events stays;
    scanner.addUSBDeviceConsumer(&stays, {USBDeviceType::KVASER_USB});
    for (auto& t : threads)
        t.join();
    // /d4 is the last of the five devices plugged in, /d0 to /d4.
    EXPECT_TRUE(stays.waitFor("found /d4"));
    scanner.removeConsumer(&stays);
}

TEST(DeviceManagerThreadTest, TheProcessWideScannerCanBeReplacedForTests)
{
    FakeUsbBus bus;
    auto own = std::make_unique<DeviceManager>(fastDependencies(bus), false);
    // Kept for the comparisons below, because own is empty after the move.
    auto* raw = own.get();
    DeviceManager::setInstance(std::move(own));
    EXPECT_EQ(&DeviceManager::getInstance(), raw);
    EXPECT_EQ(DeviceManager::instanceIfExists(), raw);
    DeviceManager::setInstance(nullptr);
    EXPECT_EQ(DeviceManager::instanceIfExists(), nullptr);
}
