#pragma once
// The one party a relay obeys: the remote-support client that created it. It receives what the
// relay takes from the bus or the serial device while relay mode is on, and it alone may change
// the relay's binding and mode (the relays compare the caller with their owner).
#include "connectivity/CANMessage.h"

#include <cstdint>
#include <span>

namespace gantrel::connectivity::remote {

class RelayOwner
{
public:
    virtual ~RelayOwner() = default;

    // A received frame of an id the peer listens to; true when it went to the peer. Called on
    // the host interface's dispatcher threads (possibly two at once).
    virtual bool accept(const CANMessage& message) = 0;
    // A chunk read from the host serial device; true when it went to the peer. Called on the
    // device's reading thread.
    virtual bool accept(std::span<const std::uint8_t> bytes) = 0;
};

} // namespace gantrel::connectivity::remote
