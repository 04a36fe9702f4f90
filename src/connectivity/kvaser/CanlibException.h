#pragma once

#include <stdexcept>
#include <string>

namespace gantrel::connectivity::kvaser {

// A CANlib call failed, or the library cannot be loaded or bound.
class CanlibException : public std::runtime_error
{
public:
    explicit CanlibException(const std::string& message, int status = 0) : std::runtime_error(message), m_status(status)
    {
    }
    int status() const { return m_status; }

private:
    int m_status;
};

} // namespace gantrel::connectivity::kvaser
