#include "connectivity/DeviceManager.h"

#include "connectivity/ConsoleLine.h"

#include "connectivity/HidDeviceConsumer.h"
#include "connectivity/SerialDevice.h"
#include "connectivity/SerialDeviceConsumer.h"
#include "connectivity/USBDeviceConsumer.h"
#include "connectivity/socketcan/NativeCanUtils.h"
#include "connectivity/usb/SystemInfo.h"
#include "utility/ThisThread.h"

#include <hidapi.h>

#include <QString>

#include <algorithm>
#include <iostream>
#include <typeinfo>

namespace gantrel::connectivity {

namespace {

constinit std::atomic<DeviceManager*> g_current{nullptr};

struct Holder
{
    std::mutex mutex;
    std::unique_ptr<DeviceManager> instance;
    ~Holder()
    {
        g_current = nullptr;
        instance.reset();
    }
};

Holder& holder()
{
    static Holder h;
    return h;
}

std::string fromWide(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text).toStdString() : std::string();
}

std::vector<HidDevice::Info> enumerateHidDevices()
{
    std::vector<HidDevice::Info> result;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d != nullptr; d = d->next) {
        HidDevice::Info info;
        info.path = d->path ? d->path : "";
        info.vendorId = d->vendor_id;
        info.productId = d->product_id;
        info.serialNumber = fromWide(d->serial_number);
        info.manufacturer = fromWide(d->manufacturer_string);
        info.product = fromWide(d->product_string);
        info.releaseNumber = d->release_number;
        info.usagePage = d->usage_page;
        info.usage = d->usage;
        info.interfaceNumber = d->interface_number;
        result.push_back(std::move(info));
    }
    hid_free_enumeration(list);
    return result;
}

template <typename Consumer>
bool addOnce(std::vector<Consumer*>& list, Consumer* consumer)
{
    if (std::find(list.begin(), list.end(), consumer) != list.end())
        return false;
    list.push_back(consumer);
    return true;
}

template <typename Consumer>
void removeFrom(std::vector<Consumer*>& list, Consumer* consumer)
{
    list.erase(std::remove(list.begin(), list.end(), consumer), list.end());
}

void report(const std::string& text)
{
    ConsoleLine::error() << "Device Scanner: " << text;
}

} // namespace

DeviceManager::Dependencies DeviceManager::systemDependencies()
{
    Dependencies d;
    d.enumerateUsb = [] { return usb::SystemInfo::getConnectedUsbDevices(); };
    // The scanner enumerates on its own cycle; hidapi's own scanning is not used.
    d.startHid = [] { return hid_init() == 0; };
    d.enumerateHid = enumerateHidDevices;
    d.makeHidDevice = [](const HidDevice::Info& info) { return std::make_shared<HidDevice>(info); };
    d.openSerialDevice = [](const std::string& port, const std::string& serial, USBDeviceType type) {
        return std::make_shared<SerialDevice>(QString::fromStdString(port), serial, type);
    };
    d.isKernelModuleLoaded = [](USBDeviceType::USBDeviceVendor v) {
        return socketcan::NativeCanUtils::isKernelModuleLoaded(v);
    };
    d.loadKernelModule = [](USBDeviceType::USBDeviceVendor v) { return socketcan::NativeCanUtils::loadKernelModule(v); };
    d.platform = usb::SystemInfo::platform();
    return d;
}

DeviceManager& DeviceManager::getInstance()
{
    auto& h = holder();
    std::lock_guard lock(h.mutex);
    if (!h.instance) {
        h.instance = std::make_unique<DeviceManager>(systemDependencies(), true);
        g_current = h.instance.get();
    }
    return *h.instance;
}

void DeviceManager::setInstance(std::unique_ptr<DeviceManager> instance)
{
    std::unique_ptr<DeviceManager> previous;
    {
        auto& h = holder();
        std::lock_guard lock(h.mutex);
        previous = std::move(h.instance);
        h.instance = std::move(instance);
        g_current = h.instance.get();
    }
}

DeviceManager* DeviceManager::instanceIfExists()
{
    return g_current.load();
}

DeviceManager::DeviceManager(Dependencies dependencies, bool startThread) : m_deps(std::move(dependencies))
{
    if (startThread)
        m_thread = utility::WorkerThread("Device Scanner", [this](std::stop_token stop) { run(stop); });
}

DeviceManager::~DeviceManager()
{
    if (m_thread.joinable()) {
        m_thread.requestStop();
        m_thread.join();
    }
}

void DeviceManager::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        const auto start = std::chrono::steady_clock::now();
        runCycle();
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        pause(std::max(m_deps.timings.minimumWait, m_deps.timings.cycle - elapsed));
    }
}

void DeviceManager::pause(std::chrono::milliseconds duration)
{
    if (duration.count() > 0)
        utility::ThisThread::sleepFor(duration);
}

void DeviceManager::runCycle()
{
    bool hidWanted;
    {
        std::lock_guard lock(m_consumersMutex);
        hidWanted = !m_hidConsumers.empty();
    }
    if (hidWanted) {
        try {
            if (!m_hidStarted) {
                m_hidStarted = true;
                m_hidReady = m_deps.startHid && m_deps.startHid();
                if (!m_hidReady)
                    report("the HID facility cannot be started");
            }
            if (m_hidReady)
                discoverHidDevices();
        } catch (const std::exception& e) {
            report(std::string("HID pass failed: ") + e.what());
        }
    }
    if (utility::ThisThread::isInterrupted())
        return;
    try {
        discoverUSBDevices();
    } catch (const std::exception& e) {
        report(std::string("USB pass failed: ") + e.what());
    }
}

template <typename Consumer>
std::vector<Consumer*> DeviceManager::consumersOf(const ConsumerLists<Consumer>& lists, USBDeviceType type) const
{
    std::lock_guard lock(m_consumersMutex);
    const auto it = lists.find(type);
    return it == lists.end() ? std::vector<Consumer*>{} : it->second;
}

// Calls each consumer of the type's list (a snapshot), guarding each call.
template <typename Consumer, typename Call>
void DeviceManager::notify(const ConsumerLists<Consumer>& lists, USBDeviceType type, const char* what, Call call)
{
    for (Consumer* consumer : consumersOf(lists, type)) {
        std::lock_guard notice(m_noticeMutex);
        {
            // Skip a consumer removed since the snapshot: it may be gone already.
            std::lock_guard lock(m_consumersMutex);
            const auto it = lists.find(type);
            if (it == lists.end() || std::find(it->second.begin(), it->second.end(), consumer) == it->second.end())
                continue;
        }
        try {
            call(consumer);
        } catch (const std::exception& e) {
            report(std::string(what) + " of " + typeid(*consumer).name() + " failed: " + e.what());
        } catch (...) {
            report(std::string(what) + " of " + typeid(*consumer).name() + " failed");
        }
    }
}

void DeviceManager::discoverUSBDevices()
{
    std::vector<USBDeviceType> wanted;
    {
        std::lock_guard lock(m_consumersMutex);
        for (const auto& [type, list] : m_usbConsumers)
            if (!list.empty())
                wanted.push_back(type);
        for (const auto& [type, list] : m_serialConsumers)
            if (!list.empty())
                wanted.push_back(type);
    }
    const auto isWanted = [&](USBDeviceType type) {
        return std::find(wanted.begin(), wanted.end(), type) != wanted.end();
    };

    std::map<std::string, std::map<USBDeviceType, usb::UsbDevicePtr>> current;
    for (const auto& device : m_deps.enumerateUsb()) {
        if (!device)
            continue;
        const USBDeviceType type = USBDeviceType::of(*device);
        if (type == USBDeviceType::NA)
            continue;
        current[device->getUniqueDeviceId()][type] = device;
    }
    const auto inCurrent = [&](const std::string& id, USBDeviceType type) {
        const auto it = current.find(id);
        return it != current.end() && it->second.count(type) > 0;
    };

    // Loss phase.
    std::vector<std::pair<std::string, std::pair<USBDeviceType, usb::UsbDevicePtr>>> knownUsb;
    {
        std::lock_guard lock(m_tablesMutex);
        for (const auto& [id, byType] : m_knownUsb)
            for (const auto& entry : byType)
                knownUsb.push_back({id, entry});
    }
    for (const auto& [id, entry] : knownUsb) {
        const auto& [type, device] = entry;
        std::vector<std::shared_ptr<SerialDevice>> lostPorts;
        const bool present = inCurrent(id, type);
        {
            std::lock_guard lock(m_tablesMutex);
            if (auto ports = m_knownSerial.find(id); ports != m_knownSerial.end()) {
                for (auto it = ports->second.begin(); it != ports->second.end();) {
                    if (!present || !it->second->isConnected()) {
                        lostPorts.push_back(it->second);
                        it = ports->second.erase(it);
                    } else {
                        ++it;
                    }
                }
                if (ports->second.empty())
                    m_knownSerial.erase(ports);
            }
        }
        for (const auto& serial : lostPorts)
            disconnectAndNotify(serial);
        if (present)
            continue;
        {
            std::lock_guard lock(m_tablesMutex);
            if (auto row = m_knownUsb.find(id); row != m_knownUsb.end()) {
                row->second.erase(type);
                if (row->second.empty())
                    m_knownUsb.erase(row);
            }
        }
        notify(m_usbConsumers, type, "handleLost",
               [&t = type, &d = device](USBDeviceConsumer* c) { c->handleLost(t, d); });
    }

    pause(m_deps.timings.usbPause);
    if (utility::ThisThread::isInterrupted())
        return;

    // Found phase.
    for (const auto& [id, byType] : current) {
        for (const auto& [type, device] : byType) {
            if (!isWanted(type))
                continue;
            bool known;
            std::size_t openPorts = 0;
            {
                std::lock_guard lock(m_tablesMutex);
                const auto row = m_knownUsb.find(id);
                known = row != m_knownUsb.end() && row->second.count(type) > 0;
                if (const auto ports = m_knownSerial.find(id); ports != m_knownSerial.end())
                    openPorts = ports->second.size();
            }
            if (known && openPorts == device->getVirtualComPorts().size())
                continue;
            if (!known) {
                if (m_deps.platform == usb::PlatformEnum::LINUX && !checkModule(type.getVendor()))
                    continue;
                {
                    std::lock_guard lock(m_tablesMutex);
                    m_knownUsb[id][type] = device;
                }
                notify(m_usbConsumers, type, "handleDiscovered",
                       [&t = type, &d = device](USBDeviceConsumer* c) { c->handleDiscovered(t, d); });
            }
            for (const auto& net : device->getNetworkOverUsbDevices())
                ConsoleLine::message() << net.getName();
            for (const auto& port : device->getVirtualComPorts()) {
                {
                    std::lock_guard lock(m_tablesMutex);
                    const auto ports = m_knownSerial.find(id);
                    if (ports != m_knownSerial.end() && ports->second.count(port.getName()))
                        continue;
                }
                std::shared_ptr<SerialDevice> serial;
                try {
                    serial = m_deps.openSerialDevice(port.getName(), device->getSerialNumber(), type);
                } catch (const std::exception& e) {
                    report("opening " + port.getName() + " failed: " + e.what());
                }
                if (!serial || !serial->isConnected())
                    continue; // tried again next cycle
                {
                    std::lock_guard lock(m_tablesMutex);
                    m_knownSerial[id][port.getName()] = serial;
                }
                notify(m_serialConsumers, type, "handleDiscovered",
                       [&](SerialDeviceConsumer* c) { c->handleDiscovered(serial); });
            }
        }
    }
}

void DeviceManager::disconnectAndNotify(const std::shared_ptr<SerialDevice>& device)
{
    device->setDisconnected();
    notify(m_serialConsumers, device->getDeviceType(), "handleLost",
           [&](SerialDeviceConsumer* c) { c->handleLost(device); });
}

bool DeviceManager::checkModule(USBDeviceType::USBDeviceVendor vendor)
{
    std::atomic<bool>* loaded;
    std::atomic<bool>* tried;
    if (vendor == USBDeviceType::USBDeviceVendor::PEAK) {
        loaded = &m_peakModuleLoaded;
        tried = &m_peakLoadTried;
    } else if (vendor == USBDeviceType::USBDeviceVendor::KVASER) {
        loaded = &m_kvaserModuleLoaded;
        tried = &m_kvaserLoadTried;
    } else {
        return true;
    }
    if (*loaded)
        return true;
    if (*tried)
        return false;
    *loaded = m_deps.isKernelModuleLoaded && m_deps.isKernelModuleLoaded(vendor);
    if (*loaded)
        return true;
    *tried = true;
    *loaded = m_deps.loadKernelModule && m_deps.loadKernelModule(vendor);
    return false;
}

void DeviceManager::discoverHidDevices()
{
    std::vector<USBDeviceType> wanted;
    bool anyList;
    {
        std::lock_guard lock(m_consumersMutex);
        anyList = !m_hidConsumers.empty();
        for (const auto& [type, list] : m_hidConsumers)
            if (!list.empty())
                wanted.push_back(type);
    }
    {
        std::lock_guard lock(m_tablesMutex);
        if (!m_hidReady || (m_knownHid.empty() && !anyList))
            return;
    }

    std::map<std::string, std::map<USBDeviceType, HidDevice::Info>> current;
    for (auto& info : m_deps.enumerateHid()) {
        const USBDeviceType type = USBDeviceType::of(info.vendorId, info.productId);
        if (type == USBDeviceType::NA)
            continue;
        current[info.path][type] = std::move(info);
    }

    std::vector<std::pair<USBDeviceType, std::shared_ptr<HidDevice>>> lost;
    {
        std::lock_guard lock(m_tablesMutex);
        for (auto row = m_knownHid.begin(); row != m_knownHid.end();) {
            const auto present = current.find(row->first);
            for (auto it = row->second.begin(); it != row->second.end();) {
                if (present == current.end() || !present->second.count(it->first)) {
                    lost.push_back(*it);
                    it = row->second.erase(it);
                } else {
                    ++it;
                }
            }
            row = row->second.empty() ? m_knownHid.erase(row) : std::next(row);
        }
    }
    for (const auto& [type, device] : lost) {
        if (device->isOpen())
            device->close();
        notify(m_hidConsumers, type, "handleLost", [&d = device](HidDeviceConsumer* c) { c->handleLost(d); });
    }

    pause(m_deps.timings.hidPause);

    for (const auto& [path, byType] : current) {
        for (const auto& [type, info] : byType) {
            if (std::find(wanted.begin(), wanted.end(), type) == wanted.end())
                continue;
            std::shared_ptr<HidDevice> device;
            {
                std::lock_guard lock(m_tablesMutex);
                auto& row = m_knownHid[path];
                if (row.count(type))
                    continue;
                device = m_deps.makeHidDevice(info);
                row[type] = device;
            }
            notify(m_hidConsumers, type, "handleDiscovered", [&](HidDeviceConsumer* c) { c->handleDiscovered(device); });
        }
    }
}

void DeviceManager::addSerialDeviceConsumer(SerialDeviceConsumer* consumer, std::span<const USBDeviceType> types)
{
    for (USBDeviceType type : types) {
        bool added;
        {
            std::lock_guard lock(m_consumersMutex);
            added = addOnce(m_serialConsumers[type], consumer);
        }
        if (!added)
            continue;
        std::vector<std::shared_ptr<SerialDevice>> known;
        {
            std::lock_guard lock(m_tablesMutex);
            for (const auto& [id, ports] : m_knownSerial)
                for (const auto& [port, device] : ports)
                    if (device->getDeviceType() == type && device->isConnected())
                        known.push_back(device);
        }
        for (const auto& device : known)
            consumer->handleDiscovered(device);
    }
}

void DeviceManager::addSerialDeviceConsumer(SerialDeviceConsumer* consumer, std::initializer_list<USBDeviceType> types)
{
    addSerialDeviceConsumer(consumer, std::span<const USBDeviceType>(types.begin(), types.size()));
}

void DeviceManager::removeSerialDeviceConsumer(SerialDeviceConsumer* consumer, std::span<const USBDeviceType> types)
{
    std::lock_guard notice(m_noticeMutex);
    std::lock_guard lock(m_consumersMutex);
    for (USBDeviceType type : types)
        removeFrom(m_serialConsumers[type], consumer);
}

void DeviceManager::removeSerialDeviceConsumer(SerialDeviceConsumer* consumer, std::initializer_list<USBDeviceType> types)
{
    removeSerialDeviceConsumer(consumer, std::span<const USBDeviceType>(types.begin(), types.size()));
}

void DeviceManager::addUSBDeviceConsumer(USBDeviceConsumer* consumer, std::span<const USBDeviceType> types)
{
    for (USBDeviceType type : types) {
        bool added;
        {
            std::lock_guard lock(m_consumersMutex);
            added = addOnce(m_usbConsumers[type], consumer);
        }
        if (!added)
            continue;
        std::vector<usb::UsbDevicePtr> known;
        {
            std::lock_guard lock(m_tablesMutex);
            for (const auto& [id, byType] : m_knownUsb)
                if (const auto it = byType.find(type); it != byType.end())
                    known.push_back(it->second);
        }
        for (const auto& device : known)
            consumer->handleDiscovered(type, device);
    }
}

void DeviceManager::addUSBDeviceConsumer(USBDeviceConsumer* consumer, std::initializer_list<USBDeviceType> types)
{
    addUSBDeviceConsumer(consumer, std::span<const USBDeviceType>(types.begin(), types.size()));
}

void DeviceManager::addHidDeviceConsumer(HidDeviceConsumer* consumer, std::span<const USBDeviceType> types)
{
    for (USBDeviceType type : types) {
        bool added;
        {
            std::lock_guard lock(m_consumersMutex);
            added = addOnce(m_hidConsumers[type], consumer);
        }
        if (!added)
            continue;
        std::vector<std::shared_ptr<HidDevice>> known;
        {
            std::lock_guard lock(m_tablesMutex);
            for (const auto& [path, byType] : m_knownHid)
                if (const auto it = byType.find(type); it != byType.end() && it->second->isOpen())
                    known.push_back(it->second);
        }
        for (const auto& device : known)
            consumer->handleDiscovered(device);
    }
}

void DeviceManager::addHidDeviceConsumer(HidDeviceConsumer* consumer, std::initializer_list<USBDeviceType> types)
{
    addHidDeviceConsumer(consumer, std::span<const USBDeviceType>(types.begin(), types.size()));
}

void DeviceManager::removeConsumer(SerialDeviceConsumer* consumer)
{
    std::lock_guard notice(m_noticeMutex);
    std::lock_guard lock(m_consumersMutex);
    for (auto& [type, list] : m_serialConsumers)
        removeFrom(list, consumer);
}

void DeviceManager::removeConsumer(USBDeviceConsumer* consumer)
{
    std::lock_guard notice(m_noticeMutex);
    std::lock_guard lock(m_consumersMutex);
    for (auto& [type, list] : m_usbConsumers)
        removeFrom(list, consumer);
}

void DeviceManager::removeConsumer(HidDeviceConsumer* consumer)
{
    std::lock_guard notice(m_noticeMutex);
    std::lock_guard lock(m_consumersMutex);
    for (auto& [type, list] : m_hidConsumers)
        removeFrom(list, consumer);
}

std::shared_ptr<SerialDevice> DeviceManager::getAnySerialDevice(USBDeviceType type) const
{
    std::lock_guard lock(m_tablesMutex);
    for (const auto& [id, ports] : m_knownSerial)
        for (const auto& [port, device] : ports)
            if (device->getDeviceType() == type)
                return device;
    return nullptr;
}

} // namespace gantrel::connectivity
