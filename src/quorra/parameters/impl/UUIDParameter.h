#pragma once
// A UUID over eight 16-bit pieces, most significant bytes first.
#include "quorra/parameters/impl/KindVariants.h"


namespace gantrel::quorra::parameters::impl {

class UUIDParameter
{
public:
    using Readable = ReadableOf<UUIDParameter>;
    using ReadableWritable = ReadableWritableOf<UUIDParameter>;

    explicit UUIDParameter(std::vector<const Param *> pieces) : m_pieces(std::move(pieces)) {}

    std::string_view name() const { return m_pieces.empty() ? std::string_view{} : m_pieces.front()->name(); }
    std::vector<const Param *> params() const { return m_pieces; }
    // No value unless the kind has eight pieces and every one answered.
    Value decode(const PieceMap &answers) const;
    // Nothing to write without a value or without eight pieces.
    PieceMap encodePieces(const Value &value) const;

private:
    std::vector<const Param *> m_pieces;
};

} // namespace gantrel::quorra::parameters::impl
