#pragma once
// The process-wide watcher of the USB bus: on its thread "Device Scanner" it enumerates the
// USB devices (and, once anybody wants them, the HID devices) every 500 ms, keeps those of
// the types that consumers asked for, opens a SerialDevice on every virtual COM port of such
// a device, and tells the consumers when devices come and go.
//
// Consumers are registered by raw pointer; their owner removes them before destroying them.
// A remove waits for a notice to that consumer still running on the scanner's thread. One
// failing consumer, enumeration or odd device is reported and never ends the scanning.
#include "connectivity/HidDevice.h"
#include "connectivity/USBDeviceType.h"
#include "connectivity/usb/PlatformEnum.h"
#include "connectivity/usb/UsbDevice.h"
#include "utility/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace gantrel::connectivity {

class HidDeviceConsumer;
class SerialDevice;
class SerialDeviceConsumer;
class USBDeviceConsumer;

class DeviceManager
{
public:
    struct Timings
    {
        std::chrono::milliseconds cycle{500};       // one cycle's length when enumeration is quick
        std::chrono::milliseconds minimumWait{100}; // the closing wait is never shorter
        std::chrono::milliseconds usbPause{100};    // between the loss and found phases
        std::chrono::milliseconds hidPause{50};
    };

    // What the scanner uses of the system; tests replace any part.
    struct Dependencies
    {
        std::function<usb::UsbDeviceList()> enumerateUsb;
        std::function<bool()> startHid;
        std::function<std::vector<HidDevice::Info>()> enumerateHid;
        std::function<std::shared_ptr<HidDevice>(const HidDevice::Info&)> makeHidDevice;
        std::function<std::shared_ptr<SerialDevice>(const std::string& port, const std::string& serialNumber,
                                                    USBDeviceType type)>
            openSerialDevice;
        std::function<bool(USBDeviceType::USBDeviceVendor)> isKernelModuleLoaded;
        std::function<bool(USBDeviceType::USBDeviceVendor)> loadKernelModule;
        usb::PlatformEnum platform = usb::PlatformEnum::UNKNOWN;
        Timings timings;
    };

    // The system's enumeration (libudev, hidapi), serial ports, kernel modules and platform.
    static Dependencies systemDependencies();

    // The scanner, created with its running thread on first use.
    static DeviceManager& getInstance();
    // Tests: put a scanner of their own in place (or remove the current one: nullptr); the
    // previous one is stopped and destroyed.
    static void setInstance(std::unique_ptr<DeviceManager> instance);
    // The current scanner without creating one; nullptr when there is none (also at exit).
    static DeviceManager* instanceIfExists();

    // startThread false: no thread; the owner drives the cycles with runCycle().
    explicit DeviceManager(Dependencies dependencies, bool startThread = true);
    ~DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // Registration for one or more types; a newly added consumer is handed the known connected
    // devices of each type at once, on the calling thread.
    void addSerialDeviceConsumer(SerialDeviceConsumer* consumer, std::span<const USBDeviceType> types);
    void addSerialDeviceConsumer(SerialDeviceConsumer* consumer, std::initializer_list<USBDeviceType> types);
    // No notices for the consumer's known devices; none afterwards.
    void removeSerialDeviceConsumer(SerialDeviceConsumer* consumer, std::span<const USBDeviceType> types);
    void removeSerialDeviceConsumer(SerialDeviceConsumer* consumer, std::initializer_list<USBDeviceType> types);
    void addUSBDeviceConsumer(USBDeviceConsumer* consumer, std::span<const USBDeviceType> types);
    void addUSBDeviceConsumer(USBDeviceConsumer* consumer, std::initializer_list<USBDeviceType> types);
    void addHidDeviceConsumer(HidDeviceConsumer* consumer, std::span<const USBDeviceType> types);
    void addHidDeviceConsumer(HidDeviceConsumer* consumer, std::initializer_list<USBDeviceType> types);
    // Takes a consumer out of every list, so that it can be destroyed.
    void removeConsumer(SerialDeviceConsumer* consumer);
    void removeConsumer(USBDeviceConsumer* consumer);
    void removeConsumer(HidDeviceConsumer* consumer);

    // The first known serial device of the type, connected or not; nullptr when none.
    std::shared_ptr<SerialDevice> getAnySerialDevice(USBDeviceType type) const;

    // One scan cycle without its closing wait: the HID pass (once HID consumers exist), then
    // the USB pass. Errors inside are reported, never thrown.
    void runCycle();

private:
    template <typename Consumer>
    using ConsumerLists = std::unordered_map<USBDeviceType, std::vector<Consumer*>>;

    void run(std::stop_token stop);
    void discoverUSBDevices();
    void discoverHidDevices();
    bool checkModule(USBDeviceType::USBDeviceVendor vendor);
    void disconnectAndNotify(const std::shared_ptr<SerialDevice>& device);
    void pause(std::chrono::milliseconds duration);

    template <typename Consumer>
    std::vector<Consumer*> consumersOf(const ConsumerLists<Consumer>& lists, USBDeviceType type) const;
    template <typename Consumer, typename Call>
    void notify(const ConsumerLists<Consumer>& lists, USBDeviceType type, const char* what, Call call);

    Dependencies m_deps;

    mutable std::mutex m_consumersMutex;
    ConsumerLists<SerialDeviceConsumer> m_serialConsumers;
    ConsumerLists<USBDeviceConsumer> m_usbConsumers;
    ConsumerLists<HidDeviceConsumer> m_hidConsumers;
    // Held around every notice of a pass; removal takes it, so it waits for a running notice.
    std::recursive_mutex m_noticeMutex;

    mutable std::mutex m_tablesMutex;
    std::map<std::string, std::map<std::string, std::shared_ptr<SerialDevice>>> m_knownSerial;
    std::map<std::string, std::map<USBDeviceType, usb::UsbDevicePtr>> m_knownUsb;
    std::map<std::string, std::map<USBDeviceType, std::shared_ptr<HidDevice>>> m_knownHid;

    std::atomic<bool> m_hidReady{false};
    bool m_hidStarted = false;
    std::atomic<bool> m_peakModuleLoaded{false};
    std::atomic<bool> m_peakLoadTried{false};
    std::atomic<bool> m_kvaserModuleLoaded{false};
    std::atomic<bool> m_kvaserLoadTried{false};

    utility::WorkerThread m_thread;
};

} // namespace gantrel::connectivity
