#pragma once
// A support-profile operation that could not be carried out: the preference store could not be
// written, the unit's values needed for a write were never read, or an export failed.

#include <stdexcept>
#include <string>

namespace gantrel::core::helpers::riding_behaviour {

class ProfileError : public std::runtime_error
{
public:
    explicit ProfileError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace gantrel::core::helpers::riding_behaviour
