#pragma once
// The part of one module's values and subscribers under one key that does not depend on the
// value type (utility::PropertySlot).
#include <cstddef>

namespace gantrel::utility {

class PropertySlotBase
{
public:
    virtual ~PropertySlotBase() = default;
    PropertySlotBase() = default;
    PropertySlotBase(const PropertySlotBase &) = delete;
    PropertySlotBase &operator=(const PropertySlotBase &) = delete;

    virtual std::size_t subscriberCount() const = 0;
    // Drops every subscriber (waiting for deliveries to them still running on other threads) and
    // the last value; from then on the slot takes no subscriber and keeps no value.
    virtual void close() = 0;
};

} // namespace gantrel::utility
