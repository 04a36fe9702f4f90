#pragma once
// An IEEE 754 single-precision float over a low piece (bits 0-15) and a high piece (16-31).
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class FloatParameter : public WordPairKind<FloatParameter>
{
public:
    using ReadableWritable = ReadableWritableOf<FloatParameter>;

    using WordPairKind::WordPairKind;

private:
    friend class WordPairKind<FloatParameter>;
    static Value fromBits(std::uint32_t bits);
    static std::uint32_t toBits(const Value &value);
};

} // namespace gantrel::quorra::parameters::impl
