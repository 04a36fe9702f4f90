#pragma once
// Remote support could not be set up (a setting or secret missing or unusable), or an answer of
// the remote-support service could not be read. The message says which; it never holds a secret.
#include <stdexcept>
#include <string>

namespace gantrel::core::remote {

class RemoteServiceError : public std::runtime_error
{
public:
    explicit RemoteServiceError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace gantrel::core::remote
