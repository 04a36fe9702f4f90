#pragma once
// A date as signed 32-bit seconds since 1970 over a low piece (bits 0-15) and a high piece.
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class UnixDateParameter
{
public:
    using ReadableWritable = ReadableWritableOf<UnixDateParameter>;

    UnixDateParameter(const Param &low, const Param &high) : m_low(&low), m_high(&high) {}

    std::string_view name() const { return m_low->name(); }
    std::vector<const Param *> params() const { return {m_low, m_high}; }
    Value decode(const PieceMap &answers) const;
    // Requires a date; its seconds (fraction dropped toward zero) must fit 32 signed bits.
    PieceMap encodePieces(const Value &value) const;

private:
    const Param *m_low;
    const Param *m_high;
};

} // namespace gantrel::quorra::parameters::impl
