#pragma once
// Errors raised by the Kovanta parameter model and message layer; each carries its message text.
#include <stdexcept>
#include <string>

namespace gantrel::kovanta {

// Root of the Kovanta errors.
class KovantaError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An argument the operation refuses: a definition without the variant's right, a value outside
// what the definition's format carries, a value of another type, bytes that make no UUID.
class InvalidArgumentError : public KovantaError
{
public:
    using KovantaError::KovantaError;
};

// No argument where the operation needs one (an executable's argument, a function object).
class MissingArgumentError : public KovantaError
{
public:
    using KovantaError::KovantaError;
};

// A decoded number that the value type cannot hold ("integer overflow").
class ArithmeticError : public KovantaError
{
public:
    using KovantaError::KovantaError;
};

// Value bytes shorter than the field to be read.
class IndexOutOfRangeError : public KovantaError
{
public:
    using KovantaError::KovantaError;
};

// An operation the typed parameter does not offer (encoding for a readable parameter).
class UnsupportedOperationError : public KovantaError
{
public:
    using KovantaError::KovantaError;
};

// The key store of the authenticated frames does not exist ("Keys Not Initialized").
class KeysUnavailableError : public KovantaError
{
public:
    using KovantaError::KovantaError;
};

} // namespace gantrel::kovanta
