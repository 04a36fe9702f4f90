#include "connectivity/remote/ParasiteSerialDevice.h"

#include <algorithm>

namespace gantrel::connectivity::remote {

ParasiteSerialDevice::ParasiteSerialDevice(RelayOwner* owner, USBDeviceType type) : m_owner(owner), m_type(type) {}

ParasiteSerialDevice::~ParasiteSerialDevice()
{
    if (const auto host = getHostDevice())
        host->removeObserver(this);
}

std::shared_ptr<SerialDevice> ParasiteSerialDevice::getHostDevice() const
{
    std::lock_guard lock(m_hostMutex);
    return m_host;
}

std::vector<SerialDeviceObserver*> ParasiteSerialDevice::observers() const
{
    std::lock_guard lock(m_observerMutex);
    return *m_observers;
}

void ParasiteSerialDevice::setHostDevice(const std::shared_ptr<SerialDevice>& device, const RelayOwner* caller)
{
    if (!isOwner(caller) || device.get() == this)
        return;
    const auto current = getHostDevice();
    if (current == device)
        return;
    if (current)
        current->takeObservers();
    {
        std::lock_guard lock(m_hostMutex);
        m_host = device;
    }
    if (!device)
        return;
    for (SerialDeviceObserver* observer : device->takeObservers()) {
        if (observer != this)
            addObserver(observer);
    }
    device->addObserver(this);
}

void ParasiteSerialDevice::exclusiveWrite(std::span<const std::uint8_t> bytes, const RelayOwner* caller)
{
    if (!isOwner(caller))
        return;
    if (const auto host = getHostDevice())
        host->writeBytes(bytes);
}

void ParasiteSerialDevice::setRelayActive(bool active, const RelayOwner* caller)
{
    if (isOwner(caller))
        m_relayActive.store(active);
}

void ParasiteSerialDevice::destroy(const RelayOwner* caller)
{
    if (!isOwner(caller))
        return;
    m_relayActive.store(false);
    if (const auto host = getHostDevice())
        host->takeObservers();
    takeObservers();
    std::unique_lock delivery(m_deliveryMutex);
    m_ownerLive = false;
}

std::string ParasiteSerialDevice::getSerialNumber() const
{
    const auto host = getHostDevice();
    return host ? host->getSerialNumber() : std::string();
}

bool ParasiteSerialDevice::writeBytes(std::span<const std::uint8_t> bytes)
{
    if (m_relayActive.load())
        return false;
    const auto host = getHostDevice();
    return host && host->writeBytes(bytes);
}

void ParasiteSerialDevice::addObserver(SerialDeviceObserver* observer)
{
    if (!observer)
        return;
    std::lock_guard lock(m_observerMutex);
    if (std::find(m_observers->begin(), m_observers->end(), observer) != m_observers->end())
        return;
    auto next = std::make_shared<std::vector<SerialDeviceObserver*>>(*m_observers);
    next->push_back(observer);
    m_observers = std::move(next);
}

void ParasiteSerialDevice::removeObserver(SerialDeviceObserver* observer)
{
    {
        std::lock_guard lock(m_observerMutex);
        auto next = std::make_shared<std::vector<SerialDeviceObserver*>>(*m_observers);
        next->erase(std::remove(next->begin(), next->end(), observer), next->end());
        m_observers = std::move(next);
    }
    std::unique_lock wait(m_deliveryMutex);
}

std::vector<SerialDeviceObserver*> ParasiteSerialDevice::takeObservers()
{
    std::shared_ptr<const std::vector<SerialDeviceObserver*>> taken;
    {
        std::lock_guard lock(m_observerMutex);
        taken = m_observers;
        m_observers = std::make_shared<const std::vector<SerialDeviceObserver*>>();
    }
    std::unique_lock wait(m_deliveryMutex);
    return *taken;
}

void ParasiteSerialDevice::handleData(std::span<const std::uint8_t> chunk)
{
    std::shared_lock delivery(m_deliveryMutex);
    if (m_relayActive.load()) {
        if (m_ownerLive)
            m_owner->accept(chunk);
        return;
    }
    std::shared_ptr<const std::vector<SerialDeviceObserver*>> observers;
    {
        std::lock_guard lock(m_observerMutex);
        observers = m_observers;
    }
    for (SerialDeviceObserver* observer : *observers)
        observer->handleData(chunk);
}

void ParasiteSerialDevice::handleState(bool) {}

} // namespace gantrel::connectivity::remote
