#pragma once
// A text of two lower-case hex digits per answer number (the IoT module's serial number).
#include "quorra/parameters/impl/KindVariants.h"


namespace gantrel::quorra::parameters::impl {

class HexStringParameter
{
public:
    using Readable = ReadableOf<HexStringParameter>;

    explicit HexStringParameter(std::vector<const Param *> pieces) : m_pieces(std::move(pieces)) {}

    std::string_view name() const { return m_pieces.empty() ? std::string_view{} : m_pieces.front()->name(); }
    std::vector<const Param *> params() const { return m_pieces; }
    Value decode(const PieceMap &answers) const;

private:
    std::vector<const Param *> m_pieces;
};

} // namespace gantrel::quorra::parameters::impl
