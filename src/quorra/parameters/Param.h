#pragma once
// One raw Quorra parameter id: its 16-bit id, the struct format of its value field and its
// access rights; it encodes its own request payload. Every per-module id table implements it.
#include "utility/MyStruct.h"

#include <QByteArray>

#include <cstdint>
#include <span>
#include <string_view>

namespace gantrel::quorra::parameters {

class Param
{
public:
    // Numeric range of one value-field letter of the struct codec.
    using FieldRange = utility::MyStruct::FieldRange;

    constexpr virtual ~Param() = default;

    virtual std::string_view name() const = 0;
    // The parameter id, 0 to 0xFFFF.
    virtual std::uint32_t getId() const = 0;
    // The value format without byte-order prefix, one letter per field ("H", "h", "B", "BB").
    virtual std::string_view getValueMask() const = 0;

    virtual bool canRead() const = 0;
    virtual bool canWrite() const = 0;
    virtual bool canExecute() const = 0;
    // Whether the operation must travel as an authenticated frame (each implies the plain right).
    virtual bool canSecureRead() const = 0;
    virtual bool canSecureWrite() const = 0;
    virtual bool canSecureExecute() const = 0;

    // The request payload: the id as "<H" followed by the values packed by the value mask;
    // bit 15 of the id is set for writes. Fewer values than fields give a shorter payload;
    // more values than fields raise InvalidArgumentError.
    QByteArray encode(bool write, std::span<const std::int64_t> values = {}) const;

    // The same into a caller's buffer, without allocating; returns the number of bytes written.
    // Raises InvalidArgumentError when the payload does not fit.
    std::size_t encodeInto(bool write, std::span<const std::int64_t> values, std::span<std::uint8_t> out) const;

    // Range of one field letter ("B" 0..255, "h" -32768..32767, ...); a letter the codec does
    // not know gives an empty range (min > max).
    static FieldRange fieldRange(char letter);
    // Width in bytes of one field letter (0 for 'x' or unknown letters).
    static std::size_t fieldWidth(char letter);

    // Range of the first field of this id's value.
    FieldRange firstFieldRange() const;

    friend bool operator==(const Param &a, const Param &b) { return &a == &b; }
};

} // namespace gantrel::quorra::parameters
