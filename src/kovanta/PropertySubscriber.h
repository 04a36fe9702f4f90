#pragma once
// Receiver of the values a Kovanta module publishes under one of its keys (kovanta::Property),
// with the value's time in ms since the epoch.
#include <cstdint>

namespace gantrel::kovanta {

template <typename T>
class PropertySubscriber
{
public:
    virtual ~PropertySubscriber() = default;

    // Called on the publishing thread (a CAN dispatcher thread for frames and heart-beats, the
    // module's serial executor for its state, the reading thread for parameter reads):
    // implementations are thread-safe, return quickly, and post any view change to the UI
    // thread themselves (or subscribe with a QObject context through registerSubscriber).
    virtual void handleProperty(const T &value, std::int64_t timeMs) = 0;
};

} // namespace gantrel::kovanta
