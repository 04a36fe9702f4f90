#pragma once
// The access byte of a Kovanta parameter definition: which of read, write and execute the
// component grants, each in clear (bits 6, 5, 4) and in the authenticated form (bits 2, 1, 0).
// An operation is allowed when either of its two bits is set; bits 3 and 7 are carried and
// never read.
#include <cstdint>

namespace gantrel::kovanta {

class AccessByte
{
public:
    static constexpr std::uint8_t SecureExecute = 0x01;
    static constexpr std::uint8_t SecureWrite = 0x02;
    static constexpr std::uint8_t SecureRead = 0x04;
    static constexpr std::uint8_t ClearExecute = 0x10;
    static constexpr std::uint8_t ClearWrite = 0x20;
    static constexpr std::uint8_t ClearRead = 0x40;

    constexpr AccessByte() = default;
    constexpr explicit AccessByte(std::uint8_t bits) : m_bits(bits) {}

    constexpr std::uint8_t bits() const { return m_bits; }

    constexpr bool canClearExecute() const { return has(ClearExecute); }
    constexpr bool canClearRead() const { return has(ClearRead); }
    constexpr bool canClearWrite() const { return has(ClearWrite); }
    constexpr bool canSecureExecute() const { return has(SecureExecute); }
    constexpr bool canSecureRead() const { return has(SecureRead); }
    constexpr bool canSecureWrite() const { return has(SecureWrite); }
    constexpr bool canExecute() const { return canClearExecute() || canSecureExecute(); }
    constexpr bool canRead() const { return canClearRead() || canSecureRead(); }
    constexpr bool canWrite() const { return canClearWrite() || canSecureWrite(); }

    friend constexpr bool operator==(AccessByte, AccessByte) = default;

private:
    constexpr bool has(std::uint8_t mask) const { return (m_bits & mask) != 0; }

    std::uint8_t m_bits = 0;
};

} // namespace gantrel::kovanta
