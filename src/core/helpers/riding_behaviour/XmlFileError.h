#pragma once
// An XML file that could not be read (missing, malformed, hostile) or written.

#include <stdexcept>
#include <string>

namespace gantrel::core::helpers::riding_behaviour {

class XmlFileError : public std::runtime_error
{
public:
    explicit XmlFileError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace gantrel::core::helpers::riding_behaviour
