#pragma once
// A CAN interface could not be set up: which interface, what failed, and the layer's own
// reason where there is one (the system's error, the command's failure). Callers show it;
// the adapters' factories that return nothing on failure print it as console lines.
#include <stdexcept>
#include <string>

namespace gantrel::connectivity {

class CanSetUpError : public std::runtime_error
{
public:
    CanSetUpError(std::string interfaceName, const std::string& summary, std::string detail = {})
        : std::runtime_error(detail.empty() ? summary : summary + ": " + detail)
        , m_interfaceName(std::move(interfaceName))
        , m_summary(summary)
        , m_detail(std::move(detail))
    {
    }

    const std::string& interfaceName() const noexcept { return m_interfaceName; }
    // The line that says what failed ("Failed to initialize device can0").
    const std::string& summary() const noexcept { return m_summary; }
    // The underlying reason, or empty.
    const std::string& detail() const noexcept { return m_detail; }

private:
    std::string m_interfaceName;
    std::string m_summary;
    std::string m_detail;
};

} // namespace gantrel::connectivity
