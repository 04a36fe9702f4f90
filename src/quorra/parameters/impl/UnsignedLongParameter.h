#pragma once
// A non-negative 32-bit number over a low and a high piece, held as a 64-bit integer.
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class UnsignedLongParameter : public WordPairKind<UnsignedLongParameter>
{
public:
    using Readable = ReadableOf<UnsignedLongParameter>;
    using ReadableWritable = ReadableWritableOf<UnsignedLongParameter>;

    using WordPairKind::WordPairKind;

private:
    friend class WordPairKind<UnsignedLongParameter>;
    static Value fromBits(std::uint32_t bits) { return static_cast<std::int64_t>(bits); }
    // Refuses values outside 0 to 4294967295.
    static std::uint32_t toBits(const Value &value);
};

} // namespace gantrel::quorra::parameters::impl
