#pragma once
// A non-negative 32-bit number over a low and a high piece, held as a 64-bit integer.
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class UnsignedLongParameter
{
public:
    using Readable = ReadableOf<UnsignedLongParameter>;
    using ReadableWritable = ReadableWritableOf<UnsignedLongParameter>;

    UnsignedLongParameter(const Param &low, const Param &high) : m_low(&low), m_high(&high) {}

    std::string_view name() const { return m_low->name(); }
    std::vector<const Param *> params() const { return {m_low, m_high}; }
    Value decode(const PieceMap &answers) const;
    // Refuses values outside 0 to 4294967295.
    PieceMap encodePieces(const Value &value) const;

private:
    const Param *m_low;
    const Param *m_high;
};

} // namespace gantrel::quorra::parameters::impl
