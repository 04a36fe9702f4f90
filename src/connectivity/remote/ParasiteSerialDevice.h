#pragma once
// A serial device put in front of the display bootloader's real one for remote support. It takes
// over the host's observers: the host reports only to the relay, and the relay passes chunks on
// to those observers (relay mode off) or to the owner (relay mode on). Local writes reach the
// host only with relay mode off; the owner's exclusiveWrite always does. Only the owner may bind
// a host, change the mode or write for the peer.
#include "connectivity/SerialDevice.h"
#include "connectivity/SerialDeviceObserver.h"
#include "connectivity/remote/RelayOwner.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace gantrel::connectivity::remote {

class ParasiteSerialDevice : public SerialDevice, public SerialDeviceObserver
{
public:
    ParasiteSerialDevice(RelayOwner* owner, USBDeviceType type);
    ~ParasiteSerialDevice() override;

    // Owner only.
    void setHostDevice(const std::shared_ptr<SerialDevice>& device, const RelayOwner* caller);
    void exclusiveWrite(std::span<const std::uint8_t> bytes, const RelayOwner* caller);
    void setRelayActive(bool active, const RelayOwner* caller);
    // Relay mode off; the host's and the relay's observer lists emptied; the owner is not called
    // any more. The host stays stored.
    void destroy(const RelayOwner* caller);

    std::shared_ptr<SerialDevice> getHostDevice() const;
    bool isRelayActive() const { return m_relayActive.load(); }
    std::vector<SerialDeviceObserver*> observers() const;

    // SerialDevice
    USBDeviceType getDeviceType() const override { return m_type; }
    std::string getSerialNumber() const override;
    bool isConnected() const override { return true; }
    using SerialDevice::writeBytes;
    bool writeBytes(std::span<const std::uint8_t> bytes) override;
    void addObserver(SerialDeviceObserver* observer) override;
    void removeObserver(SerialDeviceObserver* observer) override;
    std::vector<SerialDeviceObserver*> takeObservers() override;

    // SerialDeviceObserver: the host's chunks and state.
    void handleData(std::span<const std::uint8_t> chunk) override;
    void handleState(bool connected) override;

private:
    bool isOwner(const RelayOwner* caller) const { return caller == m_owner; }

    RelayOwner* const m_owner;
    const USBDeviceType m_type;
    std::atomic<bool> m_relayActive{false};

    mutable std::mutex m_hostMutex;
    std::shared_ptr<SerialDevice> m_host;

    mutable std::mutex m_observerMutex;
    std::shared_ptr<const std::vector<SerialDeviceObserver*>> m_observers =
        std::make_shared<const std::vector<SerialDeviceObserver*>>();
    // Held while a chunk is handed on; removal and destroy take it exclusively, so that a removed
    // observer (or the owner after destroy) is never called once they have returned. Recursive
    // use from inside a notice is not needed: observers never remove themselves here.
    std::shared_mutex m_deliveryMutex;
    bool m_ownerLive = true;
};

} // namespace gantrel::connectivity::remote
