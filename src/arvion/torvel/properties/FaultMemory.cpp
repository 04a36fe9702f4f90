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

// Whether the version sends the wide layout: ArvionModule::isAtLeast(version, 2, 21), without
// its rounding call for the versions a unit reports. Between 1 and 10^6 the version code is
// lround(version * 100), which reaches 221 exactly from 220.5 on; anything else is asked there.
bool sendsWideLayout(double softwareVersion)
{
    if (softwareVersion >= 1.0 && softwareVersion < 1e6)
        return softwareVersion * 100.0 >= 220.5;
    return ArvionModule::isAtLeast(softwareVersion, 2, 21);
}

// The number and count of a layout that holds N bytes (the narrow one, or the wide one with their
// high bytes).
template <std::size_t N>
std::int32_t faultNumberOf(const AnswerReader::Fitted<N>& r)
{
    if constexpr (N >= FaultMemory::kWidePayloadSize)
        return r.template u8<43>() + 256 * r.template u8<44>();
    return r.template u8<43>();
}

template <std::size_t N>
std::int32_t faultCountOf(const AnswerReader::Fitted<N>& r)
{
    if constexpr (N >= FaultMemory::kWidePayloadSize)
        return r.template u8<42>() + 256 * r.template u8<45>();
    return r.template u8<42>();
}

// The fault of such a layout, decoded as it is converted to a Fault: emplace_back(DecodedFault{...})
// builds it in its place, so no decoded fault is copied or cleared first.
template <std::size_t N>
struct DecodedFault
{
    const AnswerReader::Fitted<N>& r;

    [[gnu::always_inline]] operator Fault() const
    {
        // In the order of Fault's members.
        return Fault{faultNumberOf(r),     faultCountOf(r),      r.template u8<0>(),   r.template s8<1>(),
                     r.template s8<2>(),   r.template s8<3>(),   r.template u16<4>(),  r.template u16<6>(),
                     r.template u8<8>(),   r.template u8<9>(),   r.template u8<10>(),  r.template u16<11>(),
                     r.template s16<13>(), r.template u16<15>(), r.template u8<17>(),  r.template u16<18>(),
                     r.template u16<20>(), r.template u8<22>(),  r.template u16<23>(), r.template u16<25>(),
                     r.template u8<27>(),  r.template s16<28>(), r.template u16<30>(), r.template s16<32>(),
                     r.template u32<34>(), r.template u32<38>()};
    }
};

template <std::size_t N>
Fault faultOf(const AnswerReader::Fitted<N>& r)
{
    return DecodedFault<N>{r};
}

// Runs use(layout) on the payload's layout for the version; false (nothing run) when the payload
// is shorter than that layout.
template <typename Use>
bool withLayout(std::span<const std::uint8_t> payload, double softwareVersion, const Use& use)
{
    const AnswerReader r(payload);
    if (sendsWideLayout(softwareVersion)) {
        const auto wide = r.fitted<FaultMemory::kWidePayloadSize>();
        if (wide)
            use(*wide);
        return wide.has_value();
    }
    const auto narrow = r.fitted<FaultMemory::kPayloadSize>();
    if (narrow)
        use(*narrow);
    return narrow.has_value();
}

} // namespace

std::optional<Fault> FaultMemory::decodeFault(std::span<const std::uint8_t> payload, double softwareVersion)
{
    std::optional<Fault> fault;
    withLayout(payload, softwareVersion, [&](const auto& layout) { fault = faultOf(layout); });
    return fault;
}

bool FaultMemory::decode(std::span<const std::uint8_t> payload, double softwareVersion)
{
    return withLayout(payload, softwareVersion, [this](const auto& layout) {
        if (m_anySubscriber.load(std::memory_order_acquire)) {
            addFault(faultOf(layout));
            return;
        }
        const std::int32_t number = faultNumberOf(layout);
        const std::int32_t count = faultCountOf(layout);
        {
            std::lock_guard lock(m_mutex);
            // A fault in number order is decoded in place at the end; one out of order is filed
            // by number.
            if (m_faults.empty() || m_faults.back().faultNumber < number)
                m_faults.emplace_back(DecodedFault<std::decay_t<decltype(layout)>::kSize>{layout});
            else
                fileLocked(faultOf(layout));
            // Release: a reader that sees the count sees the fault filed with it.
            m_numberOfFaults.store(count, std::memory_order_release);
        }
        fireChanged();
    });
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
    m_anySubscriber.store(true, std::memory_order_release);
}

void FaultMemory::removeSubscriber(const FaultSubscriber* subscriber)
{
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<Subscribers>(*m_subscribers);
    std::erase_if(*next, [subscriber](const auto& s) { return s.get() == subscriber; });
    m_subscribers = std::move(next);
    m_anySubscriber.store(!m_subscribers->empty(), std::memory_order_release);
}

} // namespace gantrel::arvion::torvel::properties
