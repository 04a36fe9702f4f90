#include "arvion/torvel/properties/FaultMemory.h"

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/AnswerReader.h"

#include <algorithm>

namespace gantrel::arvion::torvel::properties {

std::size_t FaultMemory::payloadSize(double softwareVersion)
{
    return ArvionModule::isAtLeast(softwareVersion, 2, 21) ? kWidePayloadSize : kPayloadSize;
}

std::optional<Fault> FaultMemory::decodeFault(std::span<const std::uint8_t> payload, double softwareVersion)
{
    const AnswerReader r(payload);
    const bool wide = ArvionModule::isAtLeast(softwareVersion, 2, 21);
    if (!r.fits(wide ? kWidePayloadSize : kPayloadSize))
        return std::nullopt;
    Fault f;
    f.type = r.u8(0);
    f.temperaturePowerBoard = r.s8(1);
    f.temperatureChip = r.s8(2);
    f.temperatureGearbox = r.s8(3);
    f.voltagePower = r.u16(4);
    f.voltageLogic = r.u16(6);
    f.batterySoc = r.u8(8);
    f.bottomBracketDetected = r.u8(9);
    f.speedSensorDetected = r.u8(10);
    f.totalKm = r.u16(11);
    f.torquePedals = r.s16(13);
    f.cadencePedals = r.u16(15);
    f.wheelTicks = r.u8(17);
    f.wheelAccumulatedPeriod = r.u16(18);
    f.bikeSpeed = r.u16(20);
    f.supportLevel = r.u8(22);
    f.motorSetTorque = r.u16(23);
    f.motorSetMaxSpeed = r.u16(25);
    f.motorPowerFactor = r.u8(27);
    f.motorRealTorque = r.s16(28);
    f.motorCurrent = r.u16(30);
    f.motorRpm = r.s16(32);
    f.date = r.u32(34);
    f.time = r.u32(38);
    f.faultCount = r.u8(42) + (wide ? 256 * r.u8(45) : 0);
    f.faultNumber = r.u8(43) + (wide ? 256 * r.u8(44) : 0);
    return f;
}

bool FaultMemory::decode(std::span<const std::uint8_t> payload, double softwareVersion)
{
    const auto fault = decodeFault(payload, softwareVersion);
    if (!fault)
        return false;
    addFault(*fault);
    return true;
}

bool FaultMemory::decodeNumberOfFaults(std::span<const std::uint8_t> payload)
{
    const AnswerReader r(payload);
    if (!r.fits(kCountPayloadSize))
        return false;
    setNumberOfFaults(r.u16(0));
    return true;
}

void FaultMemory::addFault(const Fault& fault)
{
    std::shared_ptr<const Subscribers> subscribers;
    {
        std::lock_guard lock(m_mutex);
        fileLocked(fault);
        m_numberOfFaults.store(fault.faultCount);
        // A burst without subscribers shares no list (no reference count per fault).
        if (!m_subscribers->empty())
            subscribers = m_subscribers;
    }
    if (subscribers)
        for (const auto& s : *subscribers)
            s->faultReceived(fault);
    fireChanged();
}

void FaultMemory::fileLocked(const Fault& fault)
{
    if (m_faults.empty() || m_faults.back().faultNumber < fault.faultNumber) {
        m_faults.push_back(fault);
        return;
    }
    const auto at = std::lower_bound(m_faults.begin(), m_faults.end(), fault.faultNumber,
                                     [](const Fault& f, std::int32_t number) { return f.faultNumber < number; });
    if (at != m_faults.end() && at->faultNumber == fault.faultNumber)
        *at = fault;
    else
        m_faults.insert(at, fault);
}

void FaultMemory::clearFaults()
{
    {
        std::lock_guard lock(m_mutex);
        m_faults.clear();
    }
    fireChanged();
}

void FaultMemory::reset()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_numberOfFaults.store(0);
}

QList<Fault> FaultMemory::getFaultMemory() const
{
    std::lock_guard lock(m_mutex);
    QList<Fault> out;
    out.reserve(static_cast<qsizetype>(m_faults.size()));
    for (const Fault& fault : m_faults)
        out.append(fault);
    return out;
}

void FaultMemory::setNumberOfFaults(std::int32_t count)
{
    m_numberOfFaults.store(count);
    fireChanged();
}

void FaultMemory::addSubscriber(const std::shared_ptr<FaultSubscriber>& subscriber)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_subscribers->begin(), m_subscribers->end(), subscriber) != m_subscribers->end())
        return;
    auto next = std::make_shared<Subscribers>(*m_subscribers);
    next->push_back(subscriber);
    m_subscribers = std::move(next);
}

void FaultMemory::removeSubscriber(const FaultSubscriber* subscriber)
{
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<Subscribers>(*m_subscribers);
    std::erase_if(*next, [subscriber](const auto& s) { return s.get() == subscriber; });
    m_subscribers = std::move(next);
}

} // namespace gantrel::arvion::torvel::properties
