#pragma once
// A text of two characters per piece ("BB" pieces), first piece first; zeros are skipped.
#include "quorra/parameters/impl/KindVariants.h"


namespace gantrel::quorra::parameters::impl {

class ASCIIStringParameter
{
public:
    using ReadableWritable = ReadableWritableOf<ASCIIStringParameter>;

    explicit ASCIIStringParameter(std::vector<const Param *> pieces) : m_pieces(std::move(pieces)) {}

    std::string_view name() const { return m_pieces.empty() ? std::string_view{} : m_pieces.front()->name(); }
    std::vector<const Param *> params() const { return m_pieces; }
    Value decode(const PieceMap &answers) const;
    // Requires a text of at most two characters per piece, each with a code of 255 or less.
    PieceMap encodePieces(const Value &value) const;

private:
    std::vector<const Param *> m_pieces;
};

} // namespace gantrel::quorra::parameters::impl
