#pragma once
// A table row of raw parameter ids whose rights are one access byte: bits 0-1 execute,
// bits 2-3 write, bits 4-5 read; a two-bit field of 1 allows the plain operation, 3 the plain
// and the authenticated one. Tables declare their rows as constexpr arrays of this type.
#include "quorra/parameters/FCTParam.h"
#include "quorra/parameters/Param.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace gantrel::quorra::parameters {

template <typename Base>
class BasicAccessByteParam : public Base
{
public:
    constexpr BasicAccessByteParam(std::string_view name, std::uint32_t id, std::string_view mask, std::uint8_t access)
        : m_name(name), m_id(id), m_mask(mask), m_access(access)
    {
    }
    constexpr ~BasicAccessByteParam() override = default;

    std::string_view name() const override { return m_name; }
    std::uint32_t getId() const override { return m_id; }
    std::string_view getValueMask() const override { return m_mask; }
    constexpr std::uint8_t access() const { return m_access; }

    bool canExecute() const override { return allows(0); }
    bool canWrite() const override { return allows(2); }
    bool canRead() const override { return allows(4); }
    bool canSecureExecute() const override { return secure(0); }
    bool canSecureWrite() const override { return secure(2); }
    bool canSecureRead() const override { return secure(4); }

private:
    constexpr unsigned field(int shift) const { return (m_access >> shift) & 0x3u; }
    constexpr bool allows(int shift) const { return field(shift) == 1 || field(shift) == 3; }
    constexpr bool secure(int shift) const { return field(shift) == 3; }

    std::string_view m_name;
    std::uint32_t m_id;
    std::string_view m_mask;
    std::uint8_t m_access;
};

using AccessByteParam = BasicAccessByteParam<Param>;
using AccessByteFCTParam = BasicAccessByteParam<FCTParam>;

// The row of a table registered under an id, or nullptr.
template <typename Row>
const Row *findParamById(std::span<const Row> table, std::uint32_t id)
{
    for (const Row &row : table)
        if (row.getId() == id)
            return &row;
    return nullptr;
}

} // namespace gantrel::quorra::parameters
