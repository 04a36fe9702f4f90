#pragma once
// A port-less serial device standing for the display bootloader's link: keeps what is written
// and lets a test play incoming chunks.
#include "connectivity/SerialDevice.h"
#include "connectivity/SerialDeviceObserver.h"

#include <QByteArray>

#include <algorithm>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gantrel::test {

class RecordingSerialDevice : public gantrel::connectivity::SerialDevice
{
public:
    gantrel::connectivity::USBDeviceType getDeviceType() const override
    {
        return gantrel::connectivity::USBDeviceType::QUORRA_HMI_BL;
    }
    bool isConnected() const override { return true; }
    std::string getSerialNumber() const override { return "HMI-7"; }
    using SerialDevice::writeBytes;
    bool writeBytes(std::span<const std::uint8_t> bytes) override
    {
        std::lock_guard lock(m_mutex);
        m_writes.emplace_back(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        return true;
    }
    void addObserver(gantrel::connectivity::SerialDeviceObserver* observer) override
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
            m_observers.push_back(observer);
    }
    void removeObserver(gantrel::connectivity::SerialDeviceObserver* observer) override
    {
        std::lock_guard lock(m_mutex);
        m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    }
    std::vector<gantrel::connectivity::SerialDeviceObserver*> takeObservers() override
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_observers, {});
    }
    // As if the device had sent the bytes.
    void receive(const QByteArray& bytes)
    {
        std::vector<gantrel::connectivity::SerialDeviceObserver*> observers;
        {
            std::lock_guard lock(m_mutex);
            observers = m_observers;
        }
        for (auto* observer : observers)
            observer->handleData(
                {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
    }
    std::vector<QByteArray> writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    std::vector<gantrel::connectivity::SerialDeviceObserver*> observers() const
    {
        std::lock_guard lock(m_mutex);
        return m_observers;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_writes;
    std::vector<gantrel::connectivity::SerialDeviceObserver*> m_observers;
};

} // namespace gantrel::test
