#pragma once
// What the module error flag tables share: the six-digit global code of a set flag and the walk
// over the little-endian bit sequence a status frame carries.
#include "quorra/ModuleType.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra {

class ErrorFlagBits
{
public:
    ErrorFlagBits() = delete;

    // "6", the module type's code as two digits ("99" when absent or NA), the table's digit, the
    // flag's bit number as two digits.
    static QString globalCode(int tableDigit, std::int32_t bit, std::optional<ModuleType> moduleType);

    // Calls onSet(i) for every set bit i below `limit` of the sequence (bit i is bit i mod 8 of
    // byte i div 8), in ascending order; bits past the end of the bytes count as clear.
    template <typename OnSet>
    static void forEachSet(std::span<const std::uint8_t> bits, std::size_t limit, OnSet &&onSet)
    {
        const std::size_t usable = std::min(bits.size() * 8, limit);
        for (std::size_t i = 0; i < usable; ++i)
            if ((bits[i / 8] >> (i % 8)) & 0x01u)
                onSet(i);
    }
};

} // namespace gantrel::quorra
