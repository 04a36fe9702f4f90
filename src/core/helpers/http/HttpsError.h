#pragma once
// An HTTPS call that failed: a status other than the expected one, a network, time-out or TLS
// failure, or a body that does not match its announced length. The message says which.

#include <stdexcept>
#include <string>

namespace gantrel::core::helpers::http {

class HttpsError : public std::runtime_error
{
public:
    explicit HttpsError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace gantrel::core::helpers::http
