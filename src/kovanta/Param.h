#pragma once
// A Kovanta parameter definition: name, value format, 16-bit id, value length and the access
// rights the component grants. Implemented only by the rows of the hand-kept definition
// tables; definitions are process-wide constants, immutable and compared by identity.
#include <cstdint>
#include <string_view>

namespace gantrel::kovanta {

class Param
{
public:
    Param() = default;
    Param(const Param &) = delete;
    Param &operator=(const Param &) = delete;
    virtual ~Param() = default;

    // May be executed with a request in clear.
    virtual bool canClearExecute() const = 0;
    // May be read with a request in clear.
    virtual bool canClearRead() const = 0;
    // May be executed at all (in clear or authenticated).
    virtual bool canExecute() const = 0;
    virtual bool canRead() const = 0;
    virtual bool canWrite() const = 0;
    // The definition's name, exactly as its table gives it ("Go2Bl").
    virtual std::string_view getDisplayName() const = 0;
    // The parameter id, 0x0000-0xFFFF (the placeholder NA holds 65535).
    virtual std::int32_t getId() const = 0;
    // Bytes of the value; the byte count of the value format, 0 without a value.
    virtual std::int32_t getLength() const = 0;
    // The struct format of the value without byte-order prefix, so little-endian ("H", "B"
    // once per byte of an array, "" without a value).
    virtual std::string_view getValueMask() const = 0;

    friend bool operator==(const Param &a, const Param &b) { return &a == &b; }
};

} // namespace gantrel::kovanta
