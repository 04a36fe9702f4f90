#pragma once
// The unit's fault memory: the faults received since the last emptying, keyed by fault number,
// and the number of faults the unit reported. Entries arrive on several decoder threads.

#include "arvion/torvel/properties/Fault.h"
#include "arvion/torvel/properties/FaultSubscriber.h"
#include "utility/Observable.h"

#include <QList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace gantrel::arvion::torvel::properties {

class FaultMemory : public utility::Observable
{
public:
    static constexpr std::size_t kPayloadSize = 44;
    // From software 2.21 on the number and count are 16 bits wide, their high bytes at 44, 45.
    static constexpr std::size_t kWidePayloadSize = 46;
    static constexpr std::size_t kCountPayloadSize = 2;

    // The layout's size for that software version.
    static std::size_t payloadSize(double softwareVersion);
    // The fault of one answer [7,1]; none when the payload is short for the version.
    static std::optional<Fault> decodeFault(std::span<const std::uint8_t> payload, double softwareVersion);

    // Decodes one answer [7,1] and files it; false (nothing filed) when it is short.
    bool decode(std::span<const std::uint8_t> payload, double softwareVersion);
    // Answer [7,10]: the 16-bit count at offset 0; false (nothing stored) when short.
    bool decodeNumberOfFaults(std::span<const std::uint8_t> payload);

    // Files the fault under its number (replacing one with that number), takes its count as the
    // number of faults, tells the subscribers, fires "changed".
    void addFault(const Fault& fault);
    // Empties the map and fires "changed"; the number of faults stays.
    void clearFaults();
    // Empties the map and sets the number of faults to 0, without an event.
    void reset();
    // The faults held, by number.
    QList<Fault> getFaultMemory() const;
    std::int32_t getNumberOfFaults() const { return m_numberOfFaults.load(); }
    void setNumberOfFaults(std::int32_t count);

    void addSubscriber(const std::shared_ptr<FaultSubscriber>& subscriber);
    void removeSubscriber(const FaultSubscriber* subscriber);

private:
    using Subscribers = std::vector<std::shared_ptr<FaultSubscriber>>;
    // Under m_mutex: files the fault in number order.
    void fileLocked(const Fault& fault);

    mutable std::mutex m_mutex;
    // By fault number, ascending. Emptying keeps the capacity, so a read-out that follows
    // another files its faults without allocating; faults arrive mostly in number order.
    std::vector<Fault> m_faults;
    // Copy-on-write: a decoder takes the list under the lock without copying it.
    std::shared_ptr<const Subscribers> m_subscribers = std::make_shared<const Subscribers>();
    // Whether m_subscribers holds any, stored under the lock: a decoder that finds none (a
    // subscriber added before the decode is seen) files its fault in place, with no copy of it
    // to tell anyone.
    std::atomic<bool> m_anySubscriber{false};
    std::atomic<std::int32_t> m_numberOfFaults{0};
};

} // namespace gantrel::arvion::torvel::properties
