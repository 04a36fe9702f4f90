#pragma once
// A number in a configuration file that does not parse (version, integer or real value).

#include <stdexcept>
#include <string>

namespace gantrel::core::data {

class NumberFormatError : public std::runtime_error
{
public:
    explicit NumberFormatError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace gantrel::core::data
