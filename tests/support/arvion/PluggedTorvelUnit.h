#pragma once
// A simulated Torvel unit plugged into a device scanner of its own over a fake USB bus, with
// the unit's manager registered there: the model connects, reads the unit out and disconnects
// as in the program. On the restart request [5,1] the unit can leave the bus and its simulated
// bootloader appear; once the bootloader has taken a whole image, it leaves and the unit comes
// back in its application.
//
// Either the scanner and a manager stay private to this object (tests), or the scanner is put
// in place as the process's (DeviceManager::setInstance) and the process's manager, made by the
// program's first TorvelManager::getTorvel, registers with it (the workbench).
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelManager.h"
#include "connectivity/DeviceManager.h"
#include "support/arvion/SimulatedTorvelBootloader.h"
#include "support/arvion/SimulatedTorvelUnit.h"
#include "support/connectivity/FakeUsbBus.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace gantrel::test::arvion {

class PluggedTorvelUnit
{
public:
    struct Options
    {
        std::string product = "Arvion Torvel v2.21";
        // The scanner's cycle when it runs on its own thread; zero: no thread, cycle() drives it.
        std::chrono::milliseconds scanCycle{20};
        // Put the scanner in place as the process's; no private manager.
        bool processScanner = false;
        ::gantrel::arvion::torvel::Torvel::Timings modelTimings{};
        ::gantrel::arvion::torvel::usb::USBCommunicator::Timings linkTimings{};
        SimulatedTorvelUnit::Timings unitTimings{};
    };

    PluggedTorvelUnit();
    explicit PluggedTorvelUnit(Options options);
    // Leaves the scanner (private: destroyed; process-wide: removed from the process).
    ~PluggedTorvelUnit();
    PluggedTorvelUnit(const PluggedTorvelUnit&) = delete;
    PluggedTorvelUnit& operator=(const PluggedTorvelUnit&) = delete;

    SimulatedTorvelUnit& unit() { return *m_unit; }
    // The bootloader the unit restarted into last (none before the first restart).
    std::shared_ptr<SimulatedTorvelBootloader> bootloader() const;
    // The private manager's model; the process's first model with a process-wide scanner.
    std::shared_ptr<::gantrel::arvion::torvel::Torvel> torvel();
    ::gantrel::arvion::torvel::TorvelManager* manager() { return m_manager.get(); }
    // Puts the private manager in place as the process's (TorvelManager::getTorvel answers its
    // model) until this object goes.
    void installAsProcessManager();

    void plugUnit();
    void unplugUnit();
    // On [5,1]: the unit leaves the bus and a new simulated bootloader appears (default off).
    void setRestartIntoBootloader(bool on);
    // The bootloaders the unit restarts into from now on check the image as a real one does
    // (SimulatedTorvelBootloader::setChecksImage; default off).
    void setBootloaderChecksImage(bool on);
    // Held: a bootloader that took a whole image leaves, but the application stays away.
    void setHoldApplication(bool held);
    // One scan cycle (only without the scanner's own thread).
    void cycle();
    // Whether the model sees the unit in its application / its bootloader.
    bool isApplicationConnected();
    bool isBootloaderConnected();

private:
    std::vector<connectivity::HidDevice::Info> enumerate();
    void restartIntoBootloader();

    const Options m_options;
    FakeUsbBus m_bus;
    std::shared_ptr<SimulatedTorvelUnit> m_unit;
    mutable std::mutex m_mutex;
    std::shared_ptr<SimulatedTorvelBootloader> m_bootloader;
    bool m_bootloaderPlugged = false;
    std::atomic<bool> m_restartIntoBootloader{false};
    std::atomic<bool> m_holdApplication{false};
    std::atomic<bool> m_bootloaderChecksImage{false};
    bool m_applicationAway = false;
    connectivity::DeviceManager* m_scanner = nullptr;
    std::unique_ptr<connectivity::DeviceManager> m_ownScanner;
    std::shared_ptr<::gantrel::arvion::torvel::TorvelManager> m_manager;
    bool m_installed = false;
    std::shared_ptr<::gantrel::arvion::torvel::Torvel> m_torvel;
};

} // namespace gantrel::test::arvion
