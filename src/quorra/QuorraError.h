#pragma once
// Errors raised by the Quorra protocol and parameter model; each carries its message text.
#include <stdexcept>
#include <string>

namespace gantrel::quorra {

// Root of the Quorra errors.
class QuorraError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A value of the wrong type was handed to a typed parameter.
class ParameterTypeError : public QuorraError
{
public:
    using QuorraError::QuorraError;
};

// A value that its pieces cannot carry (out of range, too long, not a number); nothing is built.
class ParameterValueError : public QuorraError
{
public:
    using QuorraError::QuorraError;
};

// A text that should be a decimal number is not one.
class NumberFormatError : public ParameterValueError
{
public:
    using ParameterValueError::ParameterValueError;
};

// An argument that the operation does not take (programming error or bad table data).
class InvalidArgumentError : public QuorraError
{
public:
    using QuorraError::QuorraError;
};

// Received bytes shorter than their layout.
class ShortDataError : public QuorraError
{
public:
    using QuorraError::QuorraError;
};

// The key store is missing or unusable, so authenticated frames cannot be built or checked.
class KeysUnavailableError : public QuorraError
{
public:
    using QuorraError::QuorraError;
};

} // namespace gantrel::quorra
