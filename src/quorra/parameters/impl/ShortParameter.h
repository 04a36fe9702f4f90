#pragma once
// A signed 16-bit number in one piece.
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class ShortParameter
{
public:
    using ReadableWritable = ReadableWritableOf<ShortParameter>;

    explicit ShortParameter(const Param &piece) : m_piece(&piece) {}

    std::string_view name() const { return m_piece->name(); }
    std::vector<const Param *> params() const { return {m_piece}; }
    // The low 16 bits of the answer as a two's-complement number.
    Value decode(const PieceMap &answers) const;
    PieceMap encodePieces(const Value &value) const;

private:
    const Param *m_piece;
};

} // namespace gantrel::quorra::parameters::impl
