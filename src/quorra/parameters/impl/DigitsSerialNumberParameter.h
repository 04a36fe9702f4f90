#pragma once
// A text of decimal digits, four per piece (the display's board serial number).
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class DigitsSerialNumberParameter
{
public:
    using ReadableWritable = ReadableWritableOf<DigitsSerialNumberParameter>;

    explicit DigitsSerialNumberParameter(std::vector<const Param *> pieces) : m_pieces(std::move(pieces)) {}

    std::string_view name() const { return m_pieces.empty() ? std::string_view{} : m_pieces.front()->name(); }
    std::vector<const Param *> params() const { return m_pieces; }
    // "%04d" per piece; no value unless every piece answered.
    Value decode(const PieceMap &answers) const;
    // Requires a text (trimmed of codes up to 32) of only digits, at most four per piece;
    // shorter texts are filled with zeros on the left.
    PieceMap encodePieces(const Value &value) const;

private:
    std::vector<const Param *> m_pieces;
};

} // namespace gantrel::quorra::parameters::impl
