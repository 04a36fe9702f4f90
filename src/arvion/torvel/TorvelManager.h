#pragma once
// The process-wide owner of the Torvel unit model: the device scanner's consumer of the unit's
// two HID devices (its application, "brain", and its bootloader). It connects the model when
// the application device is found (records emptied, full read-out queued, status connected
// with the version from the product text), hands a bootloader device to a model that is not
// connected otherwise, and disconnects on loss.
//
// The list of models is copy-on-write: the scanner's thread walks a snapshot that never changes
// under it. The notices run on the scanner's thread; no lock is held while a model is called.
#include "arvion/torvel/Torvel.h"
#include "connectivity/HidDeviceConsumer.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace gantrel::connectivity {
class DeviceManager;
class HidDevice;
} // namespace gantrel::connectivity

namespace gantrel::arvion::torvel {

class TorvelManager final : public connectivity::HidDeviceConsumer
{
public:
    // USB product ids of the unit's devices (vendor: the USB-to-serial chip maker's).
    static constexpr std::uint16_t kBootloaderProductId = 0x1000;
    static constexpr std::uint16_t kApplicationProductId = 0x1001;

    // A manager with no models, not registered anywhere (tests register it with a scanner of
    // their own through attach).
    TorvelManager();
    // Leaves the scanner it is registered with.
    ~TorvelManager() override;
    TorvelManager(const TorvelManager&) = delete;
    TorvelManager& operator=(const TorvelManager&) = delete;

    // The process-wide manager: made on first call with its first model, then registered with
    // the process's device scanner for both device types (the scanner replays the devices it
    // already knows at once, so a unit plugged before start-up reaches the model).
    static TorvelManager& getInstance();
    // Tests: puts a manager of their own in place of the process-wide one (nullptr: back to
    // making one on the next call). The previous one is released once nobody uses it.
    static void setInstanceForTesting(std::shared_ptr<TorvelManager> manager);
    // The first model of the process-wide manager, made when it has none.
    static std::shared_ptr<Torvel> getTorvel();

    // Registers with `scanner` for BRENNA_TORVEL and BRENNA_TORVEL_BL; known devices are handed
    // over at once on this thread. A manager is registered with one scanner at a time.
    void attach(connectivity::DeviceManager& scanner);
    void detach();

    // The first model, made when there is none.
    std::shared_ptr<Torvel> firstTorvel();
    // Makes a new model and appends it to the list (tests may give shorter waits).
    std::shared_ptr<Torvel> create();
    std::shared_ptr<Torvel> create(const Torvel::Timings& timings, const usb::USBCommunicator::Timings& linkTimings);
    // The models in list order (a snapshot).
    std::vector<std::shared_ptr<Torvel>> models() const;

    void handleDiscovered(const std::shared_ptr<connectivity::HidDevice>& device) override;
    void handleLost(const std::shared_ptr<connectivity::HidDevice>& device) override;

private:
    using ModelList = std::vector<std::shared_ptr<Torvel>>;
    static std::shared_ptr<TorvelManager> processInstance();
    void attach(connectivity::DeviceManager& scanner, bool processScanner);
    std::shared_ptr<const ModelList> snapshot() const;
    void discoverApplication(const std::shared_ptr<connectivity::HidDevice>& device, const QString& detected);
    void discoverBootloader(const std::shared_ptr<connectivity::HidDevice>& device);

    mutable std::mutex m_mutex; // guards m_models (the pointer) and m_scanner
    std::shared_ptr<const ModelList> m_models = std::make_shared<const ModelList>();
    connectivity::DeviceManager* m_scanner = nullptr;
    bool m_processScanner = false; // m_scanner is the process's (it may be replaced or go first)
};

} // namespace gantrel::arvion::torvel
