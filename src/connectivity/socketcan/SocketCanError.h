#pragma once

#include <stdexcept>
#include <string>

namespace gantrel::connectivity::socketcan {

// A raw CAN channel cannot be opened or fails; carries the system's errno where there is one.
class SocketCanError : public std::runtime_error
{
public:
    explicit SocketCanError(const std::string& message, int error = 0) : std::runtime_error(message), m_error(error) {}
    int error() const { return m_error; }

private:
    int m_error;
};

} // namespace gantrel::connectivity::socketcan
