#pragma once
// A date as signed 32-bit seconds since 1970 over a low piece (bits 0-15) and a high piece.
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class UnixDateParameter : public WordPairKind<UnixDateParameter>
{
public:
    using ReadableWritable = ReadableWritableOf<UnixDateParameter>;

    using WordPairKind::WordPairKind;

    // Requires a date (no value is refused too); its seconds (fraction dropped toward zero)
    // must fit 32 signed bits.
    PieceMap encodePieces(const Value &value) const;

private:
    friend class WordPairKind<UnixDateParameter>;
    static Value fromBits(std::uint32_t bits);
    static std::uint32_t toBits(const Value &value);
};

} // namespace gantrel::quorra::parameters::impl
