#pragma once
// Root of the Kovanta typed parameters: a definition bound to a value type. `decode` turns the
// value bytes of an answer (behind its 4-byte header) into a value, `encode` an argument into
// the bytes behind the request header. Typed parameters are catalog constants: immutable,
// shared by all threads, compared and hashed by identity.
#include "kovanta/Param.h"
#include "kovanta/parameters/Value.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace gantrel::kovanta::parameters {

class Parameter
{
public:
    Parameter() = default;
    Parameter(const Parameter &) = delete;
    Parameter &operator=(const Parameter &) = delete;
    virtual ~Parameter() = default;

    // The definition the parameter was created for.
    virtual const Param &getParam() const = 0;
    // Raises the kind's decoding errors (kovanta::KovantaError); changes nothing, so a failed
    // decode may be repeated with other bytes.
    virtual Value decode(std::span<const std::uint8_t> bytes) const = 0;
    // Only executable parameters encode; the others raise UnsupportedOperationError.
    virtual QByteArray encode(const Value &argument) const = 0;

    Value decode(const QByteArray &bytes) const { return decode(asBytes(bytes)); }

    static std::span<const std::uint8_t> asBytes(const QByteArray &bytes)
    {
        return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
    }

    friend bool operator==(const Parameter &a, const Parameter &b) { return &a == &b; }
};

} // namespace gantrel::kovanta::parameters

template <>
struct std::hash<gantrel::kovanta::parameters::Parameter>
{
    std::size_t operator()(const gantrel::kovanta::parameters::Parameter &p) const noexcept
    {
        return std::hash<const void *>{}(&p);
    }
};
