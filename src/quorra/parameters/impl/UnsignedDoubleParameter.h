#pragma once
// A non-negative scaled number over a low piece and an optional high piece (bits 16-31).
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class UnsignedDoubleParameter
{
public:
    using Readable = ReadableOf<UnsignedDoubleParameter>;
    using ReadableWritable = ReadableWritableOf<UnsignedDoubleParameter>;

    UnsignedDoubleParameter(const Param &low, double scale) : m_low(&low), m_scale(scale) {}
    UnsignedDoubleParameter(const Param &low, const Param &high, double scale)
        : m_low(&low), m_high(&high), m_scale(scale)
    {
    }

    std::string_view name() const { return m_low->name(); }
    std::vector<const Param *> params() const;
    // (high low-16 bits x 65536 + low low-16 bits) / scale; a missing high piece reads as 0.
    Value decode(const PieceMap &answers) const;
    // raw = scale x value (fraction dropped after rounding to 12 significant digits); values
    // whose raw number the pieces cannot carry are refused.
    PieceMap encodePieces(const Value &value) const;
    double scale() const { return m_scale; }

private:
    const Param *m_low;
    const Param *m_high = nullptr;
    double m_scale;
};

} // namespace gantrel::quorra::parameters::impl
