#pragma once
// A signed 16-bit number in one piece.
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class ShortParameter : public OnePieceKind<ShortParameter>
{
public:
    using ReadableWritable = ReadableWritableOf<ShortParameter>;

    using OnePieceKind::OnePieceKind;

private:
    friend class OnePieceKind<ShortParameter>;
    // The low 16 bits of the answer as a two's-complement number.
    static Value fromNumber(std::int32_t n);
    static std::int32_t toNumber(const Value &value);
};

} // namespace gantrel::quorra::parameters::impl
