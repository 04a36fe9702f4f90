#pragma once
// An IEEE 754 single-precision float over a low piece (bits 0-15) and a high piece (16-31).
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class FloatParameter
{
public:
    using ReadableWritable = ReadableWritableOf<FloatParameter>;

    FloatParameter(const Param &low, const Param &high) : m_low(&low), m_high(&high) {}

    std::string_view name() const { return m_low->name(); }
    std::vector<const Param *> params() const { return {m_low, m_high}; }
    Value decode(const PieceMap &answers) const;
    PieceMap encodePieces(const Value &value) const;

private:
    const Param *m_low;
    const Param *m_high;
};

} // namespace gantrel::quorra::parameters::impl
