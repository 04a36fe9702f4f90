#pragma once

#include <stdexcept>
#include <string>

namespace gantrel::connectivity::peakcan {

// PCAN-Basic cannot be loaded or bound.
class PeakError : public std::runtime_error
{
public:
    explicit PeakError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace gantrel::connectivity::peakcan
