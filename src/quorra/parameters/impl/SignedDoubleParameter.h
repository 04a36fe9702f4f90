#pragma once
// A signed scaled number in one piece (format "h" in the tables).
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class SignedDoubleParameter
{
public:
    using ReadableWritable = ReadableWritableOf<SignedDoubleParameter>;

    SignedDoubleParameter(const Param &piece, double scale) : m_piece(&piece), m_scale(scale) {}

    std::string_view name() const { return m_piece->name(); }
    std::vector<const Param *> params() const { return {m_piece}; }
    Value decode(const PieceMap &answers) const;
    // raw = scale x value as for UnsignedDoubleParameter, within the piece's field range.
    PieceMap encodePieces(const Value &value) const;

private:
    const Param *m_piece;
    double m_scale;
};

} // namespace gantrel::quorra::parameters::impl
