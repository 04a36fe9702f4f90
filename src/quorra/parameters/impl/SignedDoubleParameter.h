#pragma once
// A signed scaled number in one piece (format "h" in the tables).
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class SignedDoubleParameter : public OnePieceKind<SignedDoubleParameter>
{
public:
    using ReadableWritable = ReadableWritableOf<SignedDoubleParameter>;

    SignedDoubleParameter(const Param &piece, double scale) : OnePieceKind(piece), m_scale(scale) {}

private:
    friend class OnePieceKind<SignedDoubleParameter>;
    Value fromNumber(std::int32_t n) const { return static_cast<double>(n) / m_scale; }
    // raw = scale x value as for UnsignedDoubleParameter, within the piece's field range.
    std::int32_t toNumber(const Value &value) const;

    double m_scale;
};

} // namespace gantrel::quorra::parameters::impl
