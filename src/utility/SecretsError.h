#pragma once
// Failures of the deployment file: a value the feature needs is missing, or the file is refused.

#include <stdexcept>
#include <string>

namespace gantrel::utility {

class SecretsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The file exists but cannot be used (wrong permissions or owner, not a regular file, unreadable).
class DeploymentFileError : public SecretsError
{
public:
    using SecretsError::SecretsError;
};

// The file holds no value of that name (or there is no file). The message names the value,
// never its content.
class MissingSecretError : public SecretsError
{
public:
    using SecretsError::SecretsError;
};

} // namespace gantrel::utility
