#pragma once
// The shapes the value kinds share, so that a kind states only how its numbers map to a value:
// one piece, a low piece (bits 0-15) and a high piece (bits 16-31) carrying 32 bits together, or
// a list of pieces. A kind derives from its shape (CRTP) and befriends it.
#include "quorra/parameters/impl/KindSupport.h"
#include "quorra/parameters/impl/KindVariants.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace gantrel::quorra::parameters::impl {

// The kind provides Value fromNumber(std::int32_t) and std::int32_t toNumber(const Value &), the
// latter called only with a value present. No answer reads as no value; no value writes nothing.
template <typename Kind>
class OnePieceKind
{
public:
    explicit OnePieceKind(const Param &piece) : m_piece(&piece) {}

    std::string_view name() const { return m_piece->name(); }
    const Param &firstParam() const { return *m_piece; }
    std::vector<const Param *> params() const { return {m_piece}; }

    Value decode(const PieceMap &answers) const
    {
        const auto n = KindSupport::first(answers, m_piece);
        if (!n)
            return {};
        return kind().fromNumber(*n);
    }

    PieceMap encodePieces(const Value &value) const
    {
        if (!hasValue(value))
            return {};
        PieceMap pieces;
        pieces.put(m_piece, {kind().toNumber(value)});
        return pieces;
    }

protected:
    const Param &piece() const { return *m_piece; }

private:
    const Kind &kind() const { return static_cast<const Kind &>(*this); }

    const Param *m_piece;
};

// The kind provides Value fromBits(std::uint32_t) and std::uint32_t toBits(const Value &), the
// latter called only with a value present. No value unless both pieces answered; no value
// writes nothing.
template <typename Kind>
class WordPairKind
{
public:
    WordPairKind(const Param &low, const Param &high) : m_low(&low), m_high(&high) {}

    std::string_view name() const { return m_low->name(); }
    std::vector<const Param *> params() const { return {m_low, m_high}; }

    Value decode(const PieceMap &answers) const
    {
        const auto bits = KindSupport::joinedWords(answers, m_low, m_high);
        if (!bits)
            return {};
        return kind().fromBits(*bits);
    }

    PieceMap encodePieces(const Value &value) const
    {
        if (!hasValue(value))
            return {};
        PieceMap pieces;
        KindSupport::putWords(pieces, m_low, m_high, kind().toBits(value));
        return pieces;
    }

private:
    const Kind &kind() const { return static_cast<const Kind &>(*this); }

    const Param *m_low;
    const Param *m_high;
};

// Pieces in order; the kind reads and writes them itself.
template <typename Kind>
class PieceListKind
{
public:
    explicit PieceListKind(std::vector<const Param *> pieces) : m_pieces(std::move(pieces)) {}

    std::string_view name() const { return m_pieces.empty() ? std::string_view{} : m_pieces.front()->name(); }
    std::vector<const Param *> params() const { return m_pieces; }

protected:
    const std::vector<const Param *> &pieces() const { return m_pieces; }

private:
    std::vector<const Param *> m_pieces;
};

} // namespace gantrel::quorra::parameters::impl
