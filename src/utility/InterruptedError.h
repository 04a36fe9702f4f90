#pragma once
// Raised when a wait of ours (latch, sleep, device answer) ends because the waiting
// WorkerThread was asked to stop.
#include <stdexcept>
#include <string>

namespace gantrel::utility {

class InterruptedError : public std::runtime_error
{
public:
    InterruptedError();
    explicit InterruptedError(const std::string& what);
};

} // namespace gantrel::utility
