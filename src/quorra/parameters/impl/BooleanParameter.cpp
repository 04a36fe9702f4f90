#include "quorra/parameters/impl/BooleanParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "BooleanParameter";
}

Value BooleanParameter::decode(const PieceMap &answers) const
{
    const auto n = KindSupport::first(answers, m_piece);
    if (!n)
        return {};
    return *n == 1;
}

PieceMap BooleanParameter::encodePieces(const Value &value) const
{
    if (!hasValue(value))
        return {};
    const bool v = KindSupport::expect<bool>(value, Kind, "a bool");
    PieceMap pieces;
    pieces.put(m_piece, {v ? 1 : 0});
    return pieces;
}

PieceValues BooleanParameter::encodeExecute(const Value &value) const
{
    if (!hasValue(value))
        return {0};
    return {KindSupport::expect<bool>(value, Kind, "a bool") ? 1 : 0};
}

} // namespace gantrel::quorra::parameters::impl
