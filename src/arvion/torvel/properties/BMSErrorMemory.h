#pragma once
// The battery management system's error memory as the unit relays it in chunks (answer
// [7,9]): the errors in arrival order, one row per error and flag, and whether the last chunk
// has arrived. It holds at most as many errors as the battery's memory can: entries are
// numbered by a 16-bit index, so 65,536; what comes beyond is dropped.

#include "arvion/torvel/properties/BMSError.h"
#include "utility/Observable.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace gantrel::arvion::torvel::properties {

class BMSErrorMemory : public utility::Observable
{
public:
    static constexpr std::size_t kHeaderSize = 2;
    static constexpr std::size_t kEntrySize = 13;
    static constexpr qsizetype kCapacity = 65536;

    // Decodes one chunk: each entry that fits is added (while the memory has room); the
    // last-chunk byte 1 sets complete, unless an entry did not fit. Returns whether the whole
    // chunk was decoded.
    bool decode(std::span<const std::uint8_t> payload);

    // Appends the error and its rows, tells the subscribers of each row, fires "changed"; false
    // (nothing added, no event) when the memory holds kCapacity errors already.
    bool addError(const BMSError& error);
    // Empties both lists, clears complete, fires "changed".
    void clear();
    // The same without an event.
    void reset();
    void setComplete();

    QList<BMSError> getErrors() const;
    QList<BMSErrorRowPerFlag> getRows() const;
    bool isComplete() const;

    void addSubscriber(const std::shared_ptr<BatteryFaultSubscriber>& subscriber);
    void removeSubscriber(const BatteryFaultSubscriber* subscriber);

private:
    mutable std::mutex m_mutex;
    QList<BMSError> m_errors;
    QList<BMSErrorRowPerFlag> m_rows;
    bool m_complete = false;
    std::vector<std::shared_ptr<BatteryFaultSubscriber>> m_subscribers;
};

} // namespace gantrel::arvion::torvel::properties
