#include "arvion/torvel/properties/FaultMemory.h"

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/AnswerReader.h"

#include <algorithm>

namespace gantrel::arvion::torvel::properties {

std::size_t FaultMemory::payloadSize(double softwareVersion)
{
    return ArvionModule::isAtLeast(softwareVersion, 2, 21) ? kWidePayloadSize : kPayloadSize;
}

namespace {

// The fault of a layout that holds N bytes: the narrow one, or the wide one with the high bytes
// of number and count.
template <std::size_t N>
Fault faultOf(const AnswerReader::Fitted<N>& r)
{
    Fault f;
    f.type = r.template u8<0>();
    f.temperaturePowerBoard = r.template s8<1>();
    f.temperatureChip = r.template s8<2>();
    f.temperatureGearbox = r.template s8<3>();
    f.voltagePower = r.template u16<4>();
    f.voltageLogic = r.template u16<6>();
    f.batterySoc = r.template u8<8>();
    f.bottomBracketDetected = r.template u8<9>();
    f.speedSensorDetected = r.template u8<10>();
    f.totalKm = r.template u16<11>();
    f.torquePedals = r.template s16<13>();
    f.cadencePedals = r.template u16<15>();
    f.wheelTicks = r.template u8<17>();
    f.wheelAccumulatedPeriod = r.template u16<18>();
    f.bikeSpeed = r.template u16<20>();
    f.supportLevel = r.template u8<22>();
    f.motorSetTorque = r.template u16<23>();
    f.motorSetMaxSpeed = r.template u16<25>();
    f.motorPowerFactor = r.template u8<27>();
    f.motorRealTorque = r.template s16<28>();
    f.motorCurrent = r.template u16<30>();
    f.motorRpm = r.template s16<32>();
    f.date = r.template u32<34>();
    f.time = r.template u32<38>();
    f.faultCount = r.template u8<42>();
    f.faultNumber = r.template u8<43>();
    if constexpr (N >= FaultMemory::kWidePayloadSize) {
        f.faultCount += 256 * r.template u8<45>();
        f.faultNumber += 256 * r.template u8<44>();
    }
    return f;
}

} // namespace

std::optional<Fault> FaultMemory::decodeFault(std::span<const std::uint8_t> payload, double softwareVersion)
{
    const AnswerReader r(payload);
    if (ArvionModule::isAtLeast(softwareVersion, 2, 21)) {
        if (const auto wide = r.fitted<kWidePayloadSize>())
            return faultOf(*wide);
    } else if (const auto narrow = r.fitted<kPayloadSize>()) {
        return faultOf(*narrow);
    }
    return std::nullopt;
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
        // Release: a reader that sees the count sees the fault filed with it.
        m_numberOfFaults.store(fault.faultCount, std::memory_order_release);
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
