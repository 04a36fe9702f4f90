#include "support/arvion/PluggedTorvelUnit.h"

#include <thread>

namespace gantrel::test::arvion {

using ::gantrel::arvion::torvel::Torvel;
using ::gantrel::arvion::torvel::TorvelManager;
using connectivity::DeviceManager;
using connectivity::HidDevice;

PluggedTorvelUnit::PluggedTorvelUnit() : PluggedTorvelUnit(Options{}) {}

PluggedTorvelUnit::PluggedTorvelUnit(Options options)
    : m_options(std::move(options))
    , m_unit(std::make_shared<SimulatedTorvelUnit>("/sim/hidraw-torvel", SimulatedTorvelUnit::kApplicationProductId,
                                                   m_options.product, m_options.unitTimings))
{
    DeviceManager::Dependencies deps;
    deps.enumerateUsb = [] { return connectivity::usb::UsbDeviceList{}; };
    deps.startHid = [] { return true; };
    deps.enumerateHid = [this] { return enumerate(); };
    deps.makeHidDevice = [this](const HidDevice::Info& info) -> std::shared_ptr<HidDevice> {
        if (info.path == m_unit->getPath())
            return m_unit;
        std::lock_guard lock(m_mutex);
        if (m_bootloader && info.path == m_bootloader->getPath())
            return m_bootloader;
        return std::make_shared<FakeHidDevice>(info);
    };
    deps.isKernelModuleLoaded = [](auto) { return true; };
    deps.loadKernelModule = [](auto) { return true; };
    const auto cycle = m_options.scanCycle;
    deps.timings = {cycle, std::min(cycle, std::chrono::milliseconds(5)), std::chrono::milliseconds(0),
                    std::chrono::milliseconds(0)};
    const bool ownThread = cycle.count() > 0;
    auto scanner = std::make_unique<DeviceManager>(std::move(deps), ownThread);
    m_scanner = scanner.get();
    if (m_options.processScanner) {
        DeviceManager::setInstance(std::move(scanner));
    } else {
        m_ownScanner = std::move(scanner);
        m_manager = std::make_shared<TorvelManager>();
        m_torvel = m_manager->create(m_options.modelTimings, m_options.linkTimings);
        m_manager->attach(*m_scanner);
    }
    m_unit->setRestartHook([this] {
        if (m_restartIntoBootloader.load())
            restartIntoBootloader();
    });
}

PluggedTorvelUnit::~PluggedTorvelUnit()
{
    m_unit->setRestartHook({});
    // The model lets the unit go as the program would: the unit leaves the bus.
    {
        std::lock_guard lock(m_mutex);
        if (m_bootloader)
            m_bootloader->unplugFrom(m_bus);
        m_bootloaderPlugged = false;
    }
    unplugUnit();
    if (m_options.processScanner && DeviceManager::instanceIfExists() == m_scanner)
        (void)torvel(); // the process's model, to see it let the unit go
    if (m_scanner && m_options.scanCycle.count() == 0)
        m_scanner->runCycle();
    if (m_torvel) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_torvel->getStatus().isBrainUSBConnected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_torvel->stopUSBCommunication();
    }
    if (m_installed)
        TorvelManager::setInstanceForTesting(nullptr);
    if (m_manager)
        m_manager->detach();
    m_torvel.reset();
    m_manager.reset();
    if (m_options.processScanner) {
        if (DeviceManager::instanceIfExists() == m_scanner)
            DeviceManager::setInstance(nullptr);
    } else {
        m_ownScanner.reset();
    }
}

std::shared_ptr<SimulatedTorvelBootloader> PluggedTorvelUnit::bootloader() const
{
    std::lock_guard lock(m_mutex);
    return m_bootloader;
}

std::shared_ptr<Torvel> PluggedTorvelUnit::torvel()
{
    if (!m_torvel)
        m_torvel = TorvelManager::getTorvel(); // the process's model, made on first call
    return m_torvel;
}

void PluggedTorvelUnit::installAsProcessManager()
{
    if (!m_manager)
        return;
    TorvelManager::setInstanceForTesting(m_manager);
    m_installed = true;
}

void PluggedTorvelUnit::plugUnit()
{
    m_bus.plugHid(m_unit->info());
}

void PluggedTorvelUnit::unplugUnit()
{
    m_bus.unplugHid(m_unit->getPath());
}

void PluggedTorvelUnit::setRestartIntoBootloader(bool on)
{
    m_restartIntoBootloader = on;
}

void PluggedTorvelUnit::setHoldApplication(bool held)
{
    m_holdApplication = held;
}

void PluggedTorvelUnit::setBootloaderChecksImage(bool on)
{
    m_bootloaderChecksImage = on;
}

void PluggedTorvelUnit::cycle()
{
    m_scanner->runCycle();
}

bool PluggedTorvelUnit::isApplicationConnected()
{
    return torvel()->getStatus().isBrainUSBConnected();
}

bool PluggedTorvelUnit::isBootloaderConnected()
{
    return torvel()->getStatus().isBootloaderUSBConnected();
}

void PluggedTorvelUnit::restartIntoBootloader()
{
    auto bootloader = std::make_shared<SimulatedTorvelBootloader>("/sim/hidraw-torvel-bl");
    bootloader->setChecksImage(m_bootloaderChecksImage.load());
    {
        std::lock_guard lock(m_mutex);
        m_bootloader = bootloader;
        m_bootloaderPlugged = true;
    }
    unplugUnit();
    bootloader->plugInto(m_bus);
}

std::vector<HidDevice::Info> PluggedTorvelUnit::enumerate()
{
    // A bootloader that has taken a whole image restarts the unit into its application.
    {
        std::lock_guard lock(m_mutex);
        if (m_bootloaderPlugged && m_bootloader && m_bootloader->finished()) {
            m_bootloaderPlugged = false;
            m_bootloader->unplugFrom(m_bus);
            m_applicationAway = true;
        }
        if (m_applicationAway && !m_holdApplication.load()) {
            m_applicationAway = false;
            m_bus.plugHid(m_unit->info());
        }
    }
    return m_bus.enumerateHid();
}

} // namespace gantrel::test::arvion
