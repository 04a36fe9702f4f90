#pragma once
// An extra value handed to the system report that does not have the type its key needs.
#include <stdexcept>
#include <string>

namespace gantrel::core::data {

class ExtraValueTypeError : public std::runtime_error
{
public:
    explicit ExtraValueTypeError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace gantrel::core::data
