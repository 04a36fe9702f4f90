#pragma once
// An answer of the maker's web service that the tool cannot use: no JSON object, a key missing,
// a path that would leave the service, a digest that does not match.

#include <stdexcept>
#include <string>

namespace gantrel::core::helpers::http {

class WebApiError : public std::runtime_error
{
public:
    explicit WebApiError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace gantrel::core::helpers::http
